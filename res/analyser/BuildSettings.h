#pragma once
// Addresses and the version, chosen when the program is built (CMake cache variables PACTERRA_PRODUCT_URL
// and PACTERRA_MAKER_MAIL, and the project version).
extern const char* const kProductUrl;     // the product's web page; also the product button's tooltip
extern const char* const kMakerMail;      // the maker's mail address, without "mailto:"
extern const char* const kProductVersion; // "1.0"
