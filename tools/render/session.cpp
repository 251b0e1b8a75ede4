/*
 * Finds the module, loads it and drives one instance of it through the functions in api_. The
 * constructor opens the instance, start() hands over the settings and then the image, and each
 * frame is a begin() and end() pair with the module's pixels read in between. If the module
 * refuses the image or a frame, its own error text goes into the Failure.
 */
#include "session.h"

#include <filesystem>
#include <system_error>

#include "errors.h"
#include "files.h"
#include "numbers.h"

namespace vwrender {

std::string defaultModulePath() {
    const std::string folder = vwhost::executableDir();
    if (folder.empty()) {
        return std::string();  // never the current folder instead
    }
    const std::filesystem::path dir = osPath(folder);
    const std::filesystem::path beside = dir / VEILWASH_RENDER_MODULE_FILE;
    const std::filesystem::path installed =
        dir / VEILWASH_RENDER_INSTALLED_MODULE_DIR / VEILWASH_RENDER_MODULE_FILE;
    // The error_code overloads do not throw: a path that cannot be examined counts as absent. If
    // neither file exists, the path beside the tool is still returned.
    std::error_code ec;
    if (!std::filesystem::exists(beside, ec) && std::filesystem::exists(installed, ec)) {
        return pathText(installed.lexically_normal());
    }
    return pathText(beside);
}

FadeSession::FadeSession(const std::string& modulePath) {
    if (modulePath.empty()) {
        throw Failure(
            "cannot tell the folder of veilwash-render, where its module lies: "
            "give --module PATH");
    }
    // By path only: a bare name would make the system search its own folders.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(osPath(modulePath), ec);
    std::string error;
    // Falls back to the path as given if no absolute one could be formed.
    module_ = vwhost::loadModule(ec ? modulePath : pathText(absolute), api_, error, modulePath);
    if (module_ == nullptr) {
        throw Failure(error);
    }
    if (api_.initInfoStore(&store_) != VEILWASH_OK || store_ == nullptr) {
        // The destructor does not run when a constructor throws, so the module is unloaded here.
        vwhost::unloadModule(module_);
        throw Failure("the module could not create an instance (out of memory)");
    }
    api_.open(store_);
}

FadeSession::~FadeSession() {
    // The module is unloaded last, because the two calls before it run its code.
    api_.close(store_);
    api_.releaseInfoStore(store_);
    vwhost::unloadModule(module_);
}

void FadeSession::set(const std::string& name, const std::string& value) {
    api_.setParam(store_, name.c_str(), value.c_str());
}

void FadeSession::start(const Image& image, const ModuleSettings& settings) {
    set("width", std::to_string(image.width));
    set("height", std::to_string(image.height));
    set("fadein", settings.fadeIn ? "true" : "false");
    set("alphafade", settings.alpha ? "true" : "false");
    // The module reads this text back as exactly the tool's double.
    set("duration", formatNumber(settings.duration));
    for (const auto& [name, value] : settings.params) {
        set(name, value);
    }
    if (api_.setInputImage(store_, 0, 0.0, image.width, image.height, image.rgba.data(),
                           image.stride()) != VEILWASH_OK) {
        throw Failure("the module refused the image: " + std::string(api_.getLastError(store_)));
    }
    // beginReadFrame gives only a pointer and a stride, so begin() takes the frame's size from
    // here.
    width_ = image.width;
    height_ = image.height;
}

FrameView FadeSession::begin(double time) {
    unsigned char* frame = nullptr;
    std::int32_t stride = 0;
    if (api_.beginReadFrame(store_, time, &frame, &stride) != VEILWASH_OK) {
        throw Failure("the module refused the frame at " + formatNumber(time) +
                      " s: " + api_.getLastError(store_));
    }
    return FrameView{frame, stride, width_, height_};
}

void FadeSession::end() {
    api_.endReadFrame(store_);
    api_.nextFrame(store_);
}

}  // namespace vwrender
