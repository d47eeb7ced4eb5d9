#pragma once
// The time text of a record, "HH:MM:SS,uuu " in local time with the microseconds in at least three digits,
// and the way back from such a text to a full time on a given day.
#include "formats/TimeStamp.h"
#include "framework/String.h"

#include <ctime>

CString FormatTimeText(std::int64_t seconds, long microseconds);

// The microseconds since midnight that `text` says; a text that is not of that form says midnight, and
// microseconds beyond 999999 count as 999999.
std::int64_t TimeOfDayFromText(const CString& text);

// The time of `text` on the local calendar day of `day`. A text that is not of that form counts as midnight;
// microseconds beyond 999999 count as 999999.
CTimeStamp TimeFromText(const CString& text, std::time_t day);
