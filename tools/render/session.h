// One instance of the module, driven only through its eleven entry points.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "image.h"
#include "module_loader.h"

namespace vwrender {

// The module built beside the tool (or, installed, in the library folder).
std::string defaultModulePath();

// What the tool tells the module, besides the picture's size.
struct ModuleSettings {
    bool fadeIn;
    bool alpha;
    double duration;
    // Passed through as text after the settings above.
    std::vector<std::pair<std::string, std::string>> params;
};

class FadeSession {
  public:
    // Loads the module; throws Failure naming it, or the entry point it lacks.
    explicit FadeSession(const std::string& modulePath);
    ~FadeSession();
    FadeSession(const FadeSession&) = delete;
    FadeSession& operator=(const FadeSession&) = delete;

    // Sizes the instance to the image and binds it; `image` must outlive
    // the session. Throws Failure with the module's text if it refuses.
    void start(const Image& image, const ModuleSettings& settings);

    // The frame at `time`, to be read before end(). Throws Failure with the
    // module's text if it refuses.
    FrameView begin(double time);
    void end();

  private:
    void set(const std::string& name, const std::string& value);

    void* module_ = nullptr;
    vwhost::Api api_{};
    InfoStore* store_ = nullptr;
    std::int32_t width_ = 0, height_ = 0;
};

}  // namespace vwrender
