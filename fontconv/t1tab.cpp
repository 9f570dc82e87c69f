// The glyph-name and slot tables of the Type 1 converter.
#include "fontconv/t1int.h"

#include <array>
#include <cstring>

// Holds two constant tables and their lookups: glyph names with their StandardEncoding codes, and
// the glyph that each character slot stands for. slot_table builds the second at compile time from
// the first 95 entries of t1_names, four exceptions and a list for the slots from 95 on, so
// reordering t1_names changes the slots as well as the indices the lookups return. A code of -1
// here means that the entry has none. The lookups scan from the front, so of the two oslash
// entries the one with code 249 is found.
constexpr T1Name t1_names[T1_NAMES] = {
    // The StandardEncoding, codes 32 to 126.
    {"space", 32},
    {"exclam", 33},
    {"quotedbl", 34},
    {"numbersign", 35},
    {"dollar", 36},
    {"percent", 37},
    {"ampersand", 38},
    {"quoteright", 39},
    {"parenleft", 40},
    {"parenright", 41},
    {"asterisk", 42},
    {"plus", 43},
    {"comma", 44},
    {"hyphen", 45},
    {"period", 46},
    {"slash", 47},
    {"zero", 48},
    {"one", 49},
    {"two", 50},
    {"three", 51},
    {"four", 52},
    {"five", 53},
    {"six", 54},
    {"seven", 55},
    {"eight", 56},
    {"nine", 57},
    {"colon", 58},
    {"semicolon", 59},
    {"less", 60},
    {"equal", 61},
    {"greater", 62},
    {"question", 63},
    {"at", 64},
    {"A", 65},
    {"B", 66},
    {"C", 67},
    {"D", 68},
    {"E", 69},
    {"F", 70},
    {"G", 71},
    {"H", 72},
    {"I", 73},
    {"J", 74},
    {"K", 75},
    {"L", 76},
    {"M", 77},
    {"N", 78},
    {"O", 79},
    {"P", 80},
    {"Q", 81},
    {"R", 82},
    {"S", 83},
    {"T", 84},
    {"U", 85},
    {"V", 86},
    {"W", 87},
    {"X", 88},
    {"Y", 89},
    {"Z", 90},
    {"bracketleft", 91},
    {"backslash", 92},
    {"bracketright", 93},
    {"asciicircum", 94},
    {"underscore", 95},
    {"quoteleft", 96},
    {"a", 97},
    {"b", 98},
    {"c", 99},
    {"d", 100},
    {"e", 101},
    {"f", 102},
    {"g", 103},
    {"h", 104},
    {"i", 105},
    {"j", 106},
    {"k", 107},
    {"l", 108},
    {"m", 109},
    {"n", 110},
    {"o", 111},
    {"p", 112},
    {"q", 113},
    {"r", 114},
    {"s", 115},
    {"t", 116},
    {"u", 117},
    {"v", 118},
    {"w", 119},
    {"x", 120},
    {"y", 121},
    {"z", 122},
    {"braceleft", 123},
    {"bar", 124},
    {"braceright", 125},
    {"asciitilde", 126},
    // The StandardEncoding, codes 161 to 251.
    {"exclamdown", 161},
    {"cent", 162},
    {"sterling", 163},
    {"fraction", 164},
    {"yen", 165},
    {"florin", 166},
    {"section", 167},
    {"currency", 168},
    {"quotesingle", 169},
    {"quotedblleft", 170},
    {"guillemotleft", 171},
    {"guilsinglleft", 172},
    {"guilsinglright", 173},
    {"fi", 174},
    {"fl", 175},
    {"endash", 177},
    {"dagger", 178},
    {"daggerdbl", 179},
    {"periodcentered", 180},
    {"paragraph", 182},
    {"bullet", 183},
    {"quotesinglbase", 184},
    {"quotedblbase", 185},
    {"quotedblright", 186},
    {"guillemotright", 187},
    {"ellipsis", 188},
    {"perthousand", 189},
    {"questiondown", 191},
    {"grave", 193},
    {"acute", 194},
    {"circumflex", 195},
    {"tilde", 196},
    {"macron", 197},
    {"breve", 198},
    {"dotaccent", 199},
    {"dieresis", 200},
    {"ring", 202},
    {"cedilla", 203},
    {"hungarumlaut", 205},
    {"ogonek", 206},
    {"caron", 207},
    {"emdash", 208},
    {"AE", 225},
    {"ordfeminine", 227},
    {"Lslash", 232},
    {"Oslash", 233},
    {"OE", 234},
    {"ordmasculine", 235},
    {"ae", 241},
    {"dotlessi", 245},
    {"lslash", 248},
    {"oslash", 249},
    {"oe", 250},
    {"germandbls", 251},
    // Letters without a code of their own.
    {"Ccedilla", -1},
    {"udieresis", -1},
    {"eacute", -1},
    {"acircumflex", -1},
    {"adieresis", -1},
    {"agrave", -1},
    {"aring", -1},
    {"ccedilla", -1},
    {"ecircumflex", -1},
    {"edieresis", -1},
    {"egrave", -1},
    {"idieresis", -1},
    {"icircumflex", -1},
    {"igrave", -1},
    {"Adieresis", -1},
    {"Aring", -1},
    {"Eacute", -1},
    {"ocircumflex", -1},
    {"odieresis", -1},
    {"ograve", -1},
    {"ucircumflex", -1},
    {"ugrave", -1},
    {"ydieresis", -1},
    {"Odieresis", -1},
    {"Udieresis", -1},
    {"oslash", -1},
    {"aacute", -1},
    {"iacute", -1},
    {"oacute", -1},
    {"uacute", -1},
    {"ntilde", -1},
    {"Ntilde", -1},
    {"otilde", -1},
    {"Otilde", -1},
    {"atilde", -1},
    {"Atilde", -1},
    // The euro sign, which the StandardEncoding predates.
    {"Euro", -1},
};

// Slots 0 to 94 are the StandardEncoding names of codes 32 to 126 but
// four; slots 95 to 144 the letters the program's character map places
// there; slot 145 the euro sign, which texts store as code 254 (their
// Windows-1252 0x80).
namespace {

// Slots 95 on.
constexpr T1Slot LATER_SLOTS[T1_SLOTS - 95] = {
    {"section", 167},
    {"Ccedilla", 67},
    {"udieresis", 117},
    {"eacute", 101},
    {"acircumflex", 97},
    // 100
    {"adieresis", 97},
    {"agrave", 97},
    {"aring", 97},
    {"ccedilla", 99},
    {"ecircumflex", 101},
    // 105
    {"edieresis", 101},
    {"egrave", 101},
    {"idieresis", 105},
    {"icircumflex", 105},
    {"igrave", 105},
    // 110
    {"Adieresis", 65},
    {"Aring", 65},
    {"Eacute", 69},
    {"ae", 241},
    {"AE", 225},
    // 115
    {"ocircumflex", 111},
    {"odieresis", 111},
    {"ograve", 111},
    {"ucircumflex", 117},
    {"ugrave", 117},
    // 120
    {"ydieresis", 121},
    {"Odieresis", 79},
    {"Udieresis", 85},
    {"oslash", 111},
    {"sterling", 163},
    // 125
    {"Oslash", 79},
    {"OE", 234},
    {"oe", 250},
    {"aacute", 97},
    {"iacute", 105},
    // 130
    {"oacute", 111},
    {"uacute", 117},
    {"ntilde", 110},
    {"Ntilde", 78},
    {"otilde", 111},
    // 135
    {"Otilde", 79},
    {"questiondown", 191},
    {"atilde", 97},
    {"Atilde", 65},
    {nullptr, -1},
    // 140
    {nullptr, -1},
    {"exclamdown", 161},
    {"ring", 202},
    {"germandbls", 251},
    {nullptr, -1},
    // 145
    {"Euro", -1},
};

// The four of slots 0 to 94 that differ from the StandardEncoding.
constexpr struct {
    // Index into the slot table, 32 below the character code it stands for: without these entries
    // slot 13 would hold hyphen (45), slot 62 asciicircum (94) and slot 63 underscore (95).
    int slot;
    // Replaces name and code together. Slot 13 thus becomes endash with code 177, while hyphen
    // with code 45 is found at slot 63.
    T1Slot is;
} OWN_SLOTS[] = {
    {2, {"quotedblright", 34}},
    {13, {"endash", 177}},
    {62, {"quotedblleft", 170}},
    {63, {"hyphen", 45}},
};

// Runs at compile time and fills the table in three passes. The second pass overwrites results of
// the first, so those two cannot change places.
constexpr std::array<T1Slot, T1_SLOTS> slot_table()
{
    // The braces give every element a value; before C++20 a constexpr function may not leave a
    // local uninitialised.
    std::array<T1Slot, T1_SLOTS> t{};
    // Index and code keep step only because t1_names begins with codes 32 to 126 in order and
    // without a gap: slot i gets code 32 + i, so slot 33 is A with code 65.
    for (int i = 0; i < 95; ++i) t[size_t(i)] = T1Slot{t1_names[i].name, t1_names[i].code};
    for (const auto& o : OWN_SLOTS) t[size_t(o.slot)] = o.is;
    // LATER_SLOTS counts from slot 95: slot 98 takes element 3, eacute with 101, the code of plain
    // e. Accented letters carry their base letter's code here, although t1_names gives them -1.
    for (int i = 95; i < T1_SLOTS; ++i) t[size_t(i)] = LATER_SLOTS[i - 95];
    return t;
}

}  // namespace

// Slots 139, 140 and 144 have a null name and code -1, so a reader has to test the name before
// using it as a string. Slot 145 has a name but no code.
constexpr std::array<T1Slot, T1_SLOTS> t1_slots = slot_table();

// Compares whole names with case, since AE and ae are different glyphs. The result is a position
// in t1_names, not a character code; an unknown name gives -1.
int t1_name_index(const std::string& name)
{
    for (int i = 0; i < T1_NAMES; ++i)
        if (name == t1_names[i].name) return i;
    return -1;
}

// Turns a StandardEncoding code into a position in t1_names: code 65 gives 33, the entry of A. A
// code that no entry carries, such as 176, gives -1.
int t1_standard_index(int code)
{
    // Without this test a code of -1 could match the marker of the entries that have no code.
    if (code < 0) return -1;
    for (int i = 0; i < T1_STANDARD_NAMES; ++i)
        if (t1_names[i].code == code) return i;
    return -1;
}
