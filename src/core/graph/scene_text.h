#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "graph/plot_scene.h"

namespace chengheng {

// A scene as plain text, for handing a drawing to another process (the
// picture helper of chengheng-cli plot): the canvas size and every item with
// its kind, part, coordinates, radius, font size, colour and text. Numbers
// are written in hexadecimal floating point, so the reader gets the same
// doubles; texts are written with their length in bytes, so any byte
// passes. The canvas layout is not carried: painting does not use it.
std::string SceneToText(const PlotScene& scene);

// The scene SceneToText wrote; nothing when the text is not such a scene
// (wrong header, a bad number or kind, a text cut short, bytes left over).
std::optional<PlotScene> SceneFromText(std::string_view text);

}  // namespace chengheng
