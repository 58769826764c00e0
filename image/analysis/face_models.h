#pragma once
// The face detector's ONNX files, compiled into the program from
// assets/models/ (MediaPipe BlazeFace, Apache-2.0; origin and checksums in
// assets/models/README.md).
#include <cstdint>
#include <span>

namespace image::models {

std::span<const std::uint8_t> FaceModel128();  // face_detection_front_128x128_barracuda.onnx
std::span<const std::uint8_t> FaceModel256();  // face_detection_back_256x256_barracuda.onnx

}  // namespace image::models
