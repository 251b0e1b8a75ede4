// The command line in UTF-8. On Windows it comes from the wide one: the
// narrow one passes through the ANSI code page and loses other scripts.
#pragma once

#include <string>
#include <vector>

namespace vwrender {

class Arguments {
  public:
    Arguments(int argc, char** argv);
    int count() const { return static_cast<int>(pointers_.size()); }
    const char* const* words() const { return pointers_.data(); }

  private:
    std::vector<std::string> words_;
    std::vector<const char*> pointers_;
};

}  // namespace vwrender
