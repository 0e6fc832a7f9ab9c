#pragma once
// Label text as textures, rendered at the exact pixel size it is shown and kept while in use.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/Render.h"
#include "platform/Widgets.h"
#include "platform/draw/TextFit.h"

namespace platform::sdl {

struct TextStyle {
    int pixelSize = 16;
    bool bold = true;
    std::string fontPath;  // empty: the system's DejaVu Sans
    SDL_Color fill{255, 255, 255, 255};
    SDL_Color outline{0, 0, 0, 0};
    int outlinePixels = 0;
    Label::Align align = Label::Align::Center;
};

class TextTextures : public draw::TextMeasure {
public:
    explicit TextTextures(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TextTextures() override;
    TextTextures(const TextTextures&) = delete;
    TextTextures& operator=(const TextTextures&) = delete;

    struct Block {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
    };
    // Every line of `text` (split on '\n'), aligned within the block; an empty block when there is
    // nothing to show or no font to show it with.
    Block render(const std::string& text, const TextStyle& style);
    // The size `render` makes the block, without rendering it; fonts are the asset names of the
    // sprites the frame was built with (see `useAssets`).
    draw::BlockSize measure(const std::string& text, const draw::TextFace& face) override;
    // Where the asset fonts of labels are found.
    void useAssets(const Sprites* sprites) { assets_ = sprites; }

    // Frees what has not been shown for a while; call once per frame.
    void endFrame();
    // Every texture is gone with a reset render device.
    void dropTextures();

private:
    TTF_Font* font(const TextStyle& style, bool outlined);
    const std::string* resolveFont(const TextStyle& style);

    struct CachedBlock {
        Block block;
        std::uint64_t lastUsed = 0;
    };
    struct CachedFont {
        TTF_Font* font = nullptr;
        std::uint64_t lastUsed = 0;
    };
    SDL_Renderer* renderer_;
    const Sprites* assets_ = nullptr;
    std::unordered_map<std::string, CachedBlock> blocks_;
    std::unordered_map<std::string, CachedFont> fonts_;
    std::unordered_map<std::string, std::string> resolvedFonts_;  // asked-for font -> file that opens
    bool warnedNoFont_ = false;
    std::uint64_t frame_ = 0;
};

}  // namespace platform::sdl
