#pragma once
// Where a project's photo is read from. A project stores each photo's path as it was given;
// a relative one names the photo beside the project file first, so a project moved with its
// photos still finds them, and else in the current folder. Paths are native bytes.

#include <string>

// The file to read for the stored path `stored` of a project in folder `projectFolder`
// (empty: no project file, only the current folder).
std::string ResolvePhotoPath(const std::string& stored, const std::string& projectFolder);
// The folder of the project file `projectFile` (native bytes), or empty for none.
std::string ProjectFolderOf(const std::string& projectFile);
