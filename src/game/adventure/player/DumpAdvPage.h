#pragma once
// The text form of compiled story pages, one line per node, that compiler
// and player goldens compare.
#include <string>

class CCodeBlock;
class CScriptProgram;

// A line per node: its index (4 digits), its operand (a quoted decor path,
// "-" for none), its class, then its fields as name=value. Story executors
// write their fields in order; engine nodes are named by their class and
// give what they carry (calls, labels, requests, orders).
std::string DumpAdvPage(const CCodeBlock& page);
// Every page of a compiled story script: "page NAME" then its dump; "Main"
// first, the others by name.
std::string DumpAdvProgram(const CScriptProgram& program);
