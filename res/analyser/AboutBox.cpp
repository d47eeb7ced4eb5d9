#include "res/analyser/AboutBox.h"

#include "framework/MessageBox.h"
#include "res/analyser/BuildSettings.h"
#include "res/analyser/resource.h"

#include <string>

const CDialogTemplate& AboutBoxTemplate()
{
    // The template keeps pointers to its texts: these live as long as the template.
    static const std::string version = std::string("Pacterra Light version ") + kProductVersion;
    static const CDialogTemplate box = {
        "About Pacterra", 290, 191, {
            // A picture's text is the number of its bitmap.
            {IDC_STATIC, "picture", 7, 7, 111, 177, "151"},
            {IDC_STATIC, "static", 127, 26, 156, 8, version.c_str()},
            {IDC_STATIC, "picture", 127, 38, 137, 26, "153"},
            {IDC_STATIC, "static", 128, 69, 155, 8, "Copyright (C) 2026 the Pacterra Project"},
            {IDC_WEB_LINK, "link", 139, 93, 70, 9, kProductUrl},
            {IDC_MAIL_LINK, "link", 139, 108, 68, 9, kMakerMail},
            {IDC_STATIC, "static", 134, 141, 149, 8, "Uses libpcap, Copyright (C) 1993-2008"},
            {IDC_STATIC, "static", 134, 150, 149, 8, "The Regents of the University of California."},
            {IDOK, "button", 227, 164, 50, 14, "OK"},
        }};
    return box;
}
