#pragma once
// Passing a file of the game's on, and opening one that was passed on. The page downloads it, or
// hands it to the browser's share sheet where there is one, and opens one through the browser's
// file picker; a desktop writes it into the player's downloads folder and opens one named on the
// command line. The game sees only this.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Sharing {
public:
    // A file opened is read only up to this (as long as a recording's text may be); anything
    // longer is refused unread.
    static constexpr std::size_t kLargestOpened = 8 << 20;

    virtual ~Sharing() = default;
    // Hands the file over: what became of it, in words for the player ("Saved as ...").
    virtual std::string share(const std::string& fileName, std::string_view bytes, const std::string& title) = 0;
    // Whether the player can pick a file to open here; pick() asks for one, which comes later
    // through opened().
    virtual bool canPick() const { return false; }
    virtual void pick() {}

    // The file opened last, held until another comes: its name and bytes, or why it could not be
    // read. Each has a number of its own, so a screen can tell a new one from the one it saw.
    struct Opened {
        std::string name;
        std::string bytes;
        std::string problem;  // empty when it was read
        bool tooLarge = false;
        std::uint64_t number = 0;
    };
    const std::optional<Opened>& opened() const { return opened_; }
    void open(Opened file) {
        file.number = ++opens_;
        opened_ = std::move(file);
    }

private:
    std::optional<Opened> opened_;
    std::uint64_t opens_ = 0;
};

// The desktop's: files go into $XDG_DOWNLOAD_DIR, else ~/Downloads where there is one, else the
// home folder, under a name of their own (never over a file that is there).
std::unique_ptr<Sharing> makeDownloadsSharing();

// Reads a file to open, refusing one of more than Sharing::kLargestOpened bytes before reading it.
Sharing::Opened readOpenedFile(const std::string& path);

}  // namespace platform
