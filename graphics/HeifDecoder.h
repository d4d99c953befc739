#pragma once
// HEIF photos (HEIC from phones, and AVIF) decoded by libheif to R, G, B, A: the primary
// image, with the turns, mirrors and crops its file asks for applied, as a viewer shows it.
// Deeper samples are reduced to 8 bits; alpha is dropped without compositing, as for the
// other types.

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <span>

// The primary image of `file` as R, G, B, A (CV_8UC4, alpha 255) when it is a HEIF or AVIF
// file libheif decodes; empty otherwise, and for an image of more pixels than its header
// claims (a grid that assembles more than its stated size). The caller bounds the size the
// header claims: this allocates the image, and libheif its planes.
cv::Mat DecodeHeifToRGBA(std::span<const std::uint8_t> file);
