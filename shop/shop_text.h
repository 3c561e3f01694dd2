// Small text helpers of the shop: justification, box lines.
#pragma once
#include <string>

#include "text/trim.h"
#include "text/upper_case.h"

namespace shop {

// The text right-justified in `width` characters (longer texts unchanged).
std::string RightJustify(const std::string& text, size_t width);

// Line-drawing characters of the PC character set (code page 437).
constexpr char kBoxHorizontal = '\xC4';   // ─
constexpr char kBoxVertical = '\xB3';     // │
constexpr char kBoxTopLeft = '\xDA';      // ┌
constexpr char kBoxTopRight = '\xBF';     // ┐
constexpr char kBoxBottomLeft = '\xC0';   // └
constexpr char kBoxBottomRight = '\xD9';  // ┘
constexpr char kBoxLeftTee = '\xC3';      // ├
constexpr char kBoxRightTee = '\xB4';     // ┤
constexpr char kBoxDownTee = '\xC2';      // ┬
constexpr char kBoxUpTee = '\xC1';        // ┴

// `count` horizontal lines.
std::string BoxLine(int count);

}  // namespace shop
