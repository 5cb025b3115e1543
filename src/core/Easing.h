#pragma once
#include <cstdint>
#include <span>
#include <string>

// An easing curve maps linear progress 0..1 to eased progress 0..1. Curves
// are plain functions compared by identity; each has a name (used by the
// script compilers) and a numeric id (used in stored tweens).
using EasingFunction = double (*)(double);

struct CEasingEntry {
    const char* name;
    int32_t id;
    EasingFunction function;
};

// The 21 curves, "Linear" (100) first.
std::span<const CEasingEntry> GetEasingTable();

// The curve's id; 0 for null or any function outside the table.
int32_t GetEasingId(EasingFunction curve);
// The curve with that id; any other id (0 included) gives "Linear".
EasingFunction GetEasingById(int32_t id);
// The curve's name; null gives "Linear", a function outside the table "".
std::string GetEasingName(EasingFunction curve);
// The curve with exactly that name (case-sensitive), or null.
EasingFunction FindEasingByName(const std::string& name);

double EaseLinear(double x);
