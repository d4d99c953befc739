#pragma once

// The open dialog's filter for images: every type the photos are read from first, then each
// on its own.
inline constexpr const char* ImageFileFilter =
    "All images|*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.bmp;*.webp;*.heic;*.heif;*.avif|"
    "JPEG images|*.jpg;*.jpeg|PNG images|*.png|TIFF images|*.tif;*.tiff|"
    "HEIC images|*.heic;*.heif|AVIF images|*.avif|All files (*.*)|*.*||";
