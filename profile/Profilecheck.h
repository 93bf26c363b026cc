#pragma once
// What the profile reader silently makes of a file, for a front end that
// tells its operator. The reader itself stays as it is: a value that does not
// parse reads as 0, a section or key it does not know is passed over, a file
// it cannot take as text reads as what its bytes say. Each of these lets
// devices through that the file's author meant to refuse, so each is named.

#include <string>
#include <string_view>
#include <vector>

#include "Deviceprofile.h"
#include "Profiletext.h"

struct TProfileProblem {
  int Line = 0;           // the line it is about; 0 for the file as a whole
  std::string Text;       // "no section [Supported devce]; did you mean [Supported device]?"
  TProfileText Sentence;  // the same as a format and its values (Text is its Words())
};

// "line 7: " and the text, or the text alone for the file as a whole.
std::string DescribeProfileProblem(const TProfileProblem& problem);
TProfileText ProfileProblemSentence(const TProfileProblem& problem);

// Why `text` is no text the reader can take (a UTF-16 or UTF-32 byte-order
// mark, NUL bytes); empty when it is text.
std::string ProfileNotTextReason(std::string_view text);

// Every problem of a profile's text in the order of its lines: a file that is
// not text, lines that are neither header nor key=value, unknown sections and
// keys (with the nearest known name), keys given twice, numbers that do not
// parse or do not fit their 16-bit word. Empty when the text reads as it looks.
std::vector<TProfileProblem> ProfileTextProblems(std::string_view text);

// A profile file as a front end finds it.
struct TProfileFileCheck {
  enum State_t {
    fsRead,        // read; Problems says what is wrong with it
    fsMissing,     // not there: the defaults accept every device
    fsUnreadable,  // there, but not a regular file, too large or not readable: read as a missing one
  };
  State_t State = fsMissing;
  std::string Reason;           // fsMissing, fsUnreadable: "no such file", "not a regular file", "cannot be read: ..."
  TProfileText ReasonSentence;  // the same as a format and its values
  std::string NotText;          // fsRead: ProfileNotTextReason of its bytes
  std::vector<TProfileProblem> Problems;  // fsRead
  TDeviceProfile Profile;                 // what the reader makes of the same bytes (of none unless fsRead)

  void SetReason(TProfileText reason);
};

// Reads the file once, as the firmware files are opened (a regular file
// only: a FIFO named setup.ini is refused, never waited on) and no larger
// than kLongestIniFile, and checks what it read.
TProfileFileCheck CheckProfileFile(const std::string& fileName);

// What keeps the profile from refusing the devices its author meant to
// refuse, one line each and without the file's name: why it could not be
// read, or its problems as DescribeProfileProblem words them. `unattended`
// (the station, which writes only boards a profile accepts) also lists a
// missing file and a profile that compares no identification word; elsewhere
// they mean every device, as they always have.
std::vector<std::string> ProfileCheckFindings(const TProfileFileCheck& check, bool unattended);
// The same findings as formats and values, for a front end that words them.
std::vector<TProfileText> ProfileCheckFindingSentences(const TProfileFileCheck& check, bool unattended);

// A profile read that compares no identification word: every value of
// [Supported device] is 0 or missing, so every device matches.
bool ComparesNoWord(const TProfileFileCheck& check);
// "[Supported device] gives no identification word to compare ..."
TProfileText ComparesNoWordSentence();

// One sentence per problem, each starting with the file's name; empty when
// the file reads as it looks. A file that cannot be read has no problems
// here (the caller says so itself).
std::vector<std::string> ProfileFileProblems(const std::string& fileName);
