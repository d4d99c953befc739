#include "platform/gpu/imaging/OpenCvCodecs.h"

#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/imaging/OpenCvCodecTable.h"

#include <opencv2/core/mat.hpp>

#include <filesystem>
#include <optional>
#include <system_error>

#include <dlfcn.h>

namespace gpu {
namespace {

// Installed, the program is in bin and the module in FOTOWELD_MODULE_FOLDER beside it; in
// the build tree, the tests are up to two folders deeper than the program.
constexpr int FoldersUpToPrefix = 3;
constexpr const char* ModuleFolder = FOTOWELD_MODULE_FOLDER;

struct LoadedModule {
    std::optional<OpenCvCodecs> codecs;
    std::string problem;
};

// The module nearest above the running program, or an empty path.
std::filesystem::path FindModule()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (error)
        return {};
    for (int up = 0; up < FoldersUpToPrefix && folder.has_relative_path(); ++up) {
        folder = folder.parent_path();
        const std::filesystem::path candidate = folder / ModuleFolder / OpenCvCodecModuleName;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
    }
    return {};
}

LoadedModule LoadModule()
{
    const std::filesystem::path path = FindModule();
    if (path.empty())
        return {std::nullopt, std::string(OpenCvCodecModuleName) + " is not in " + ModuleFolder};
    // Never unloaded: the codecs it brings keep static state.
    void* const handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return {std::nullopt, dlerror()};
    const auto entry = reinterpret_cast<OpenCvCodecEntry>(dlsym(handle, OpenCvCodecEntryName));
    const OpenCvCodecTable* const table = entry ? entry() : nullptr;
    if (!table || table->version != OpenCvCodecTableVersion)
        return {std::nullopt, path.string() + " is not this version's codec module"};
    return {OpenCvCodecs(*table), {}};
}

} // namespace

const OpenCvCodecs* OpenCvCodecs::Load(std::string* problem)
{
    static const LoadedModule module = LoadModule();
    const bool missing = FAILED(TakeFault("OpenCvCodecs::Load"));
    if (!missing && module.codecs)
        return &*module.codecs;
    if (problem)
        *problem = missing ? std::string(OpenCvCodecModuleName) + " could not be loaded" : module.problem;
    return nullptr;
}

cv::Mat OpenCvCodecs::Decode(std::span<const std::uint8_t> file, bool keepSixteenBits) const
{
    cv::Mat image;
    table.decode(file.data(), file.size(), keepSixteenBits, &image);
    return image;
}

bool OpenCvCodecs::Encode(const char* extension, const cv::Mat& image, std::vector<unsigned char>& encoded) const
{
    return table.encode(extension, &image, &encoded);
}

} // namespace gpu
