#pragma once

// What a telephone number in the directory may hold: digits, blank and
// - ( ) . * , only. A number handed to the Manual Dial box may hold # as
// well, the tone a link's dial string can end in. Widget-free and header-only, so that the editor's
// boxes, the import, the hand-over of numbers and the dialing rules module (which links nothing of
// the program) apply the one rule.

// A character typed into a number box: control codes pass as well, since
// they are the box's editing keys (backspace, paste), not part of the number.
constexpr bool NumberCharacterPasses(int character)
{
    if (character < 32 || (character >= '0' && character <= '9'))
        return true;
    switch (character) {
    case '-':
    case ' ':
    case '(':
    case ')':
    case '.':
    case '*':
    case ',':
        return true;
    default:
        return false;
    }
}

// A character a stored number may hold: what a box lets through, without the
// control codes (a line end would split an entry in the directory file).
constexpr bool NumberCharacterHeld(int character)
{
    return character >= 32 && character < 128 && NumberCharacterPasses(character);
}

// A character a number to dial may hold: what a stored number may hold, and
// the # of a tone or a service code, which the modem dials as it dials *.
constexpr bool NumberCharacterDialed(int character)
{
    return character == '#' || NumberCharacterHeld(character);
}
