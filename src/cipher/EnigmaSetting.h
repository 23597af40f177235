#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tollivar {

inline constexpr std::size_t SettingPieces = 7;
inline constexpr std::size_t SettingLength = 654;

// The five permutations of a generated setting, as alphabet positions: plugboard (first
// half, second half), reflector (likewise), rotors 1 to 3.
struct SettingDraw {
    std::array<unsigned char, 96> plugboard, reflector, rotor1, rotor2, rotor3;
};

// Draws them in the fixed order: plugboard, reflector, rotor 1, rotor 2, rotor 3.
SettingDraw drawSetting();
void drawSetting(SettingDraw& draw);

// What drawSetting() draws, before the shuffling: each permutation's swaps. Turning them
// into the permutations draws nothing, so that part may run on another thread.
struct SettingSwaps {
    std::array<unsigned char, 96> plugboard, reflector, rotor1, rotor2, rotor3;
};
void drawSetting(SettingSwaps& swaps);
void arrangeSetting(const SettingSwaps& swaps, SettingDraw& draw);

// The 654-symbol text of a drawn setting.
std::string settingText(const SettingDraw& draw);
void writeSettingText(const SettingDraw& draw, char* out); // SettingLength symbols

// One setting made ready to transform texts; build it once, use it for many texts.
//
// With three full rotors, the first and third without a repeated symbol (every generated
// setting), rotor 2 never turns and rotors 1 and 3 advance one place per symbol, so the
// whole machine folds into five lookup tables indexed by the symbol's offset in its
// 96-symbol period. Any other setting the rule accepts runs step by step, each rotor kept
// as an offset rather than turned, so that a long or odd setting costs no more per symbol.
class EnigmaSetting {
public:
    // Throws CipherError for fewer than seven pieces or a piece with a symbol outside the
    // alphabet, before any text is looked at.
    explicit EnigmaSetting(std::string_view setting);

    // The same as preparing settingText(draw), without reading the text back.
    explicit EnigmaSetting(const SettingDraw& draw);

    ~EnigmaSetting();
    EnigmaSetting(EnigmaSetting&&) noexcept;
    EnigmaSetting& operator=(EnigmaSetting&&) noexcept;

    // Folds the whole machine into one table per offset: costly to build, so worth it only
    // for a setting that will transform many texts, such as a key list setting. Other
    // threads may go on transforming meanwhile: they use the table once it is whole.
    void expand();

    std::string transform(std::string_view text) const;

    // Writes text.size() symbols to out.
    void transform(std::string_view text, char* out) const;

    bool usesClosedForm() const noexcept { return closedForm_; }

private:
    struct Wiring;
    // False when the setting needs the step-by-step rule.
    bool buildTables(const std::array<std::string_view, SettingPieces>& pieces);
    bool compose(const Wiring& wiring);

    bool closedForm_ = false;
    // Tables of the closed form; indexes above 191 hold the poison value.
    std::array<unsigned char, 256> entry_{};
    std::array<unsigned char, 384> forward_{};
    std::array<unsigned char, 384> reflect_{};
    std::array<unsigned char, 384> backward_{};
    std::array<char, 384> exit_{};
    // After expand(): the output symbol for offset o and alphabet position x at o * 97 + x;
    // column 96 takes every byte outside the alphabet and holds NUL. Owned by expandedTable_,
    // published through expanded_ once filled.
    std::unique_ptr<std::array<char, 96 * 97>> expandedTable_;
    std::atomic<const char*> expanded_{nullptr};
    // Settings the tables cannot express run step by step on this.
    struct Stepper;
    std::unique_ptr<Stepper> stepper_;
};

// Turns a working rotor one place toward its front.
std::string& turnRotor(std::string& rotor);

} // namespace tollivar
