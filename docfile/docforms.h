// Document files: the older, big-endian and text forms of the document.
// The reader (docfile/docread.cpp) recognises every form; this component
// gives the hooks that read the forms other than the current one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ByteSource;
struct DocReaderHooks;

// The scrambled exchange text ("MOXB"): after the 16-byte header each line
// is an int32 length L (little-endian) and L bytes; byte i of a line is
// the text's byte exclusive-or the mask
//   key ^ (L & 0xFF) ^ DOC_SCRAMBLE_CONSTANT ^ (i & 0xFF),
// where key is the exclusive or of the header's two two-digit numbers
// (bytes 10-11 and 12-13). Files scrambled with another constant or mask
// rule cannot be read.
constexpr uint8_t DOC_SCRAMBLE_CONSTANT = 0x5A;
// The version characters (bytes 4-9) of the current scrambled form.
constexpr char DOC_SCRAMBLED_VERSION[] = "031500";

// The next line of an exchange text: its characters up to CR, LF or the
// end of the file (at most max_chars of them kept, the rest of the line
// dropped); false at the end of the file without a character. A CR LF
// pair ends one line and gives an empty one.
bool doc_text_line(ByteSource& in, std::string& line, size_t max_chars);

// The hooks of a form (DOC_FORM_OLDER, DOC_FORM_BIG, DOC_FORM_TEXT,
// DOC_FORM_SCRAMBLED), null while that form cannot be read.
const DocReaderHooks* doc_form_hooks(int form);
