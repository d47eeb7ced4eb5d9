#pragma once
// The analyser's pictures, icons and cursor as Qt resources (":/icon/148", ":/cursor/137", ":/bitmap/151" ...),
// listed in analyser.qrc. They live in a static library, so a program makes them known once before use.
void InitAnalyserPictures();
