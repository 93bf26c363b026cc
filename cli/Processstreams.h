#pragma once
// The standard streams of a command-line process as scripts and production
// lines leave them: closed, or pipes whose reader has gone.

#include <QByteArray>

// At start-up, before anything opens a file: descriptors 0, 1 and 2 that are
// closed are opened on /dev/null, so that a serial port can never take their
// numbers and receive text meant for a terminal. SIGPIPE and SIGXFSZ are
// ignored: output that cannot be written is dropped or reported, and never
// ends a run halfway.
void PrepareStandardStreams();

// Writes `text` whole to stdout and flushes it. False when it could not be
// written (a closed pipe, a full disk, stdout closed at start-up and now on
// /dev/null): the caller decides what that means.
bool WriteToStdout(const QByteArray& text);
