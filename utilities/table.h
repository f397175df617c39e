// Opening the utilities' table files, the check that an output never overwrites an input, and
// splitting of text values (header names) into fields.
#pragma once

#include <QString>
#include <QStringList>

// Opens a file for reading, or for writing (created, or emptied when it exists). A file that
// cannot be opened, a directory or an empty name included, ends the run with one line naming
// its role ("input", "list", "output"), its name and the system's reason. Returns the descriptor.
int openInput(const QString& name, const char* role);
int openOutput(const QString& name, const char* role);

// Ends the run with a message when output and input name the same existing file.
void refuseOverwrite(const QString& output, const QString& input);

// The line split at every occurrence of delim (exact, case-sensitive), empty fields kept:
// k delimiters give k + 1 fields; an empty line gives one empty field.
QStringList splitFields(const QString& line, const QString& delim);
