// Quoted text literals of the assembly form, to and from CP932 bytes.
#pragma once

#include <string>
#include <string_view>

namespace quoril::tools {

// Decodes the body of a quoted literal (the text between the quotes): UTF-8
// text becomes CP932; the escapes \n \r \t \" \\ give their byte and \xNN
// gives the byte NN unconverted. Returns false with `error` set on a bad
// escape, invalid UTF-8 or a character that CP932 lacks.
bool decodeTextLiteral(std::string_view body, std::string& cp932, std::string& error);

// Converts UTF-8 text (no escapes) to CP932; ASCII stays byte for byte.
// Returns false with `error` set on invalid UTF-8 or a character CP932 lacks.
bool convertToCp932(std::string_view utf8, std::string& cp932, std::string& error);

// Writes CP932 bytes as a quoted literal (quotes included) that
// decodeTextLiteral turns back into exactly these bytes. Text that converts
// cleanly is shown as UTF-8; damaged bytes are shown as \xNN.
std::string encodeTextLiteral(std::string_view cp932);

} // namespace quoril::tools
