#include "platform/draw/TextFit.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace platform::draw {

namespace {

// The screens' labels and their sizes are few; this many fits cover every scene at every size.
constexpr std::size_t kMostKept = 512;
// A fit allowance for the rounding of glyph positions to pixels.
constexpr float kSlack = 0.5f;

std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(at, start)) != std::string_view::npos; start = found + 1)
        parts.push_back(text.substr(start, found - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Greedy: each line takes words while they fit; a line break of the text's own always stays.
std::string wrapped(TextMeasure& measure, const std::string& text, const TextFace& face, float width) {
    std::string out;
    for (std::string_view paragraph : split(text, '\n')) {
        if (!out.empty()) out += '\n';
        std::string line;
        for (std::string_view word : split(paragraph, ' ')) {
            std::string longer = line.empty() ? std::string(word) : line + ' ' + std::string(word);
            if (!line.empty() && measure.measure(longer, face).width > width + kSlack) {
                out += line;
                out += '\n';
                line = std::string(word);
            } else {
                line = std::move(longer);
            }
        }
        out += line;
    }
    return out;
}

}  // namespace

FittedText fitText(TextMeasure& measure, const std::string& text, const TextFace& face, float width, float height,
                   bool wrap) {
    FittedText fitted{text, face.pixelSize};
    if (text.empty() || face.pixelSize <= 0 || width <= 0 || height <= 0) return fitted;
    TextFace trying = face;
    auto at = [&](int pixelSize, BlockSize* block) {
        trying.pixelSize = pixelSize;
        FittedText candidate{wrap ? wrapped(measure, text, trying, width) : text, pixelSize};
        *block = measure.measure(candidate.text, trying);
        return candidate;
    };
    auto fits = [&](BlockSize block) { return block.width <= width + kSlack && block.height <= height + kSlack; };
    BlockSize block;
    fitted = at(face.pixelSize, &block);
    if (fits(block)) return fitted;
    // Down by the ratio the text is too big (a block grows about as its size does), then back up
    // while the next size still fits: wrapping anew at a smaller size can make room.
    while (!fits(block) && fitted.pixelSize > 1) {
        const float ratio = std::min(width / block.width, height / block.height);
        const int aimed = static_cast<int>(std::floor(static_cast<float>(fitted.pixelSize) * ratio));
        fitted = at(std::max(1, std::min(aimed, fitted.pixelSize - 1)), &block);
    }
    while (fitted.pixelSize + 1 < face.pixelSize) {
        FittedText larger = at(fitted.pixelSize + 1, &block);
        if (!fits(block)) break;
        fitted = std::move(larger);
    }
    return fitted;
}

const FittedText& TextFitter::fit(const std::string& text, const TextFace& face, float width, float height, bool wrap) {
    std::string key = text;
    for (long v : {long(face.pixelSize), long(face.bold), long(face.outlinePixels), std::lround(width * 4),
                   std::lround(height * 4), long(wrap)})
        key += '\x1f' + std::to_string(v);
    key += '\x1f';
    if (face.font) key += *face.font;
    auto [at, added] = kept_.try_emplace(std::move(key));
    if (added) at->second = fitText(measure_, text, face, width, height, wrap);
    return at->second;
}

void TextFitter::newFrame() {
    if (kept_.size() > kMostKept) kept_.clear();
}

}  // namespace platform::draw
