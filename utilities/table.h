// Opening the utilities' table files and the check that an output never overwrites an input.
// File names are bytes, handed to the system and shown in messages as given.
#pragma once

#include <QByteArray>

#include "app/files.h"  // sameFile, on names as bytes

// Opens a file for reading, or for writing (created, or emptied when it exists). A file that
// cannot be opened, a directory or an empty name included, ends the run with one line naming
// its role ("input", "list", "output"), its name and the system's reason. Returns the descriptor.
int openInput(const QByteArray& name, const char* role);
int openOutput(const QByteArray& name, const char* role);

// Ends the run with a message when output and input name the same existing file.
void refuseOverwrite(const QByteArray& output, const QByteArray& input);
