#pragma once
// Reads a raw binary file into the image of one section: the file's byte i
// stands at address + i. Its bytes inside the window are stored and the rest
// left out (a binary larger than the section, or placed partly before it,
// gives the section only what falls inside); DataCount counts what is stored.

#include <cstdint>

class THexFile;
class THexTextSource;

// irOk, or irEnded when reading fails (the bytes read before stay stored).
int ReadBinary(THexTextSource& source, uint32_t address, THexFile& image);
