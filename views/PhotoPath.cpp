/*
 * Picks the file to read for a stored photo path and finds the folder a project file lies in.
 */
#include "views/PhotoPath.h"

#include <filesystem>
#include <system_error>

std::string ResolvePhotoPath(const std::string& stored, const std::string& projectFolder)
{
    const std::filesystem::path given(stored);
    if (stored.empty() || given.is_absolute() || projectFolder.empty())
        return stored;
    const std::filesystem::path beside = std::filesystem::path(projectFolder) / given;
    // With the error code, a failed check does not throw; it counts as not found and the stored
    // path is returned.
    std::error_code error;
    return std::filesystem::exists(beside, error) ? beside.string() : stored;
}

std::string ProjectFolderOf(const std::string& projectFile)
{
    if (projectFile.empty())
        return {};
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(projectFile, error);
    return error ? std::string() : absolute.parent_path().string();
}
