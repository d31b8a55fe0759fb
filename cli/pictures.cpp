#include "cli/pictures.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "cli/io.h"

namespace cli {

namespace {

// The folder of the running program.
std::string program_folder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    const std::string exe(path, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

}  // namespace

std::unique_ptr<picture_drawer> load_picture_drawer() {
    const std::string folder = program_folder();
    // Beside the program (the build tree), then where the package puts it.
    const std::string places[] = {folder + "/" + picture_module_file,
                                  folder + "/" PMM_PICTURE_MODULE_DIR "/" + picture_module_file};
    std::string reason;
    for (const std::string& place : places) {
        void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            if (reason.empty())
                reason = ::dlerror();
            continue;
        }
        // The module stays loaded until the program ends: its Qt application lives in it.
        const auto make =
            reinterpret_cast<make_picture_drawer_fn*>(::dlsym(module, make_picture_drawer_symbol));
        if (make == nullptr)
            throw io_error("cannot use the picture module " + place + ": " + ::dlerror());
        return std::unique_ptr<picture_drawer>(make());
    }
    throw io_error(std::string("cannot load the picture module ") + picture_module_file +
                   " (pictures need it): " + reason);
}

}  // namespace cli
