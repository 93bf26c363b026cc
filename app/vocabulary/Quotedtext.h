#pragma once
// File names, port names and device texts come from outside: a name may hold
// a line break, an escape sequence or bytes that are not UTF-8, and printed as
// it stands it could forge lines of a report ("Flash write : OK") or move
// the terminal's cursor. Such a text is shown quoted as a shell reads it
// back, in bash's $'...' form:
//
//   \n \t \r \a \b \f \v \e   those control characters
//   \xHH                      any other control character below 0x20, DEL,
//                             and each byte that is not valid UTF-8 (a path's
//                             bytes, held as PathText holds them)
//   \uHHHH                    the C1 controls U+0080-U+009F, the line and
//                             paragraph separators and the direction marks
//                             and overrides (U+200E, U+200F, U+202A-U+202E,
//                             U+2066-U+2069)
//   \\  \'                    a backslash and a single quote
//
// A text that holds none of them is shown as it stands, so ordinary names
// read as before. The JSON report carries control characters in its own
// escapes, but JSON holds only Unicode: a text with bytes that are not UTF-8
// is written in the same quoted form there (JsonText), never as the lone
// surrogates that stand for the bytes inside the program.

#include <QJsonObject>
#include <QString>
#include <string>
#include <string_view>

// True when `text` must be quoted to be shown (it holds any of the above).
bool NeedsQuoting(const QString& text);
// `text` as it stands, or in the $'...' form.
QString QuotedText(const QString& text);

// A path of the system (a port, a file) as bytes, shown: PathText, quoted.
QString ShownPath(const std::string& bytes);

// An item echoed in a message (a line of a list, the profile's device
// name, an option's value) is cut to what a terminal line can show, with a
// mark that says how long it was in bytes, and quoted as above. Its bytes
// are read as PathText reads them; the result is UTF-8.
constexpr qsizetype kEchoedItemLimit = 80;  // characters kept of a longer item
std::string EchoedItem(std::string_view bytes);
// The same between the message's own quotes ('...' or "..."), or in the
// $'...' form alone when it must be quoted.
std::string EchoedInQuotes(std::string_view bytes, char quote);

// A text for the JSON report or log: as it stands when it is Unicode, in the
// quoted form when it holds bytes that are not UTF-8.
QString JsonText(const QString& text);
// The same for every string of an object, nested objects and arrays too.
QJsonObject JsonTexts(const QJsonObject& object);
