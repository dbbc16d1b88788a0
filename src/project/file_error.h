#pragma once

#include <string>

// Why an operation on a file failed, as far as the system told: the step that failed and the
// system's error number (errno), 0 when none is known.
struct FileFailure
{
    enum class Step { None, Open, Write };
    Step step = Step::None;
    int errorNumber = 0;
};

// The reason for an error number in the user's words (German), for a message line such as
// "/home/pult/Messplatz.pulx: Datenträger voll". A missing name means the file when reading and
// the folder when writing, where the file need not exist yet.
std::string fileErrorReason(int errorNumber, bool writing);
