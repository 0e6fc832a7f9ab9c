#pragma once
// Every text within its box: measured with the fonts a back end draws with, wrapped at spaces
// where its label allows, and drawn smaller where it still does not fit.
#include <string>
#include <unordered_map>

namespace platform::draw {

struct TextFace {
    const std::string* font = nullptr;  // the asset's name; empty: the default font
    int pixelSize = 0;
    bool bold = true;
    int outlinePixels = 0;  // drawn around every glyph, so around the block too
};

struct BlockSize {
    float width = 0, height = 0;
};

// How big a back end draws a block of text (its lines split on '\n'), outline included.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual BlockSize measure(const std::string& text, const TextFace& face) = 0;
};

struct FittedText {
    std::string text;  // with the line breaks that wrapping put in
    int pixelSize = 0;
};

// `text` in a box of `width` x `height` pixels at `face.pixelSize` or the largest size below it
// that fits; with `wrap`, words that run past the box's width go to a new line first. A word too
// wide for the box on its own line is shrunk rather than cut.
FittedText fitText(TextMeasure& measure, const std::string& text, const TextFace& face, float width, float height,
                   bool wrap);

// The fits of a frame's labels, kept while the texts and boxes stay the same.
class TextFitter {
public:
    explicit TextFitter(TextMeasure& measure) : measure_(measure) {}
    // Valid until the next `newFrame` that finds too many kept.
    const FittedText& fit(const std::string& text, const TextFace& face, float width, float height, bool wrap);
    void newFrame();

private:
    TextMeasure& measure_;
    std::unordered_map<std::string, FittedText> kept_;
};

}  // namespace platform::draw
