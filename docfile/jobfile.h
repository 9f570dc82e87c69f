// The job file: a document and every object in it as a flat list of
// numbered text records, written for plug-in modules (host request 0x706).
// Each record: field number "%05d", value length "%05d", the value, CR LF.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

// Result codes of job_write_file.
enum : int {
    JOB_NO_STATE = -5,
    JOB_NO_BUFFER = -10,
    JOB_NO_FILE = -20,
    JOB_NO_SCRATCH = -22,
    JOB_WRITE_FAILED = -30,
};

// The longest value a record holds: its length has five digits.
constexpr int JOB_MAX_VALUE = 99999;

int job_init();
int job_exit();
// Writes the job file of the document to path: 0, or a code above. A
// failed write ends the job with JOB_WRITE_FAILED.
int job_write_file(DocContext* doc, const char* path);
// Carriage returns and line feeds become blanks; the line count starts at
// 1 and grows for every carriage return that is not the last character;
// the non-blank count counts the other characters. Either out may be null.
void job_blank_text(char* text, int length, int32_t* lines, int32_t* non_blank);
// The name in upper case, cut at its first ".". out holds 256 bytes.
void job_upper_name(const char* name, char* out);
