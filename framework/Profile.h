#pragma once
// The per-user profile: integers and strings by section and entry, in an INI file of the user's
// configuration folder under the organisation "Pacterra" and the application name.
#include "framework/String.h"

#include <string>
#include <utility>
#include <vector>

int GetProfileInt(const char* section, const char* entry, int defaultValue);
bool WriteProfileInt(const char* section, const char* entry, int value);
CString GetProfileString(const char* section, const char* entry, const char* defaultValue = "");
bool WriteProfileString(const char* section, const char* entry, const CString& value);
// Writes several entries of one section with a single write of the profile file.
bool WriteProfileStrings(const char* section, const std::vector<std::pair<CString, CString>>& entries);

// The folder the profile file lives in (it may not exist yet): files the user keeps beside the profile go there.
std::string GetProfileFolder();

// Sets the organisation under which the profile lives (the registry key); "Pacterra" unless changed.
void SetRegistryKey(const char* key);
