#pragma once

// The document information of a PDF file (title, author, creator) as an incremental update appended to
// it: the pages stay byte for byte, a reader takes the newest information. The printer we print through
// writes a title and a creator but no author.

#include <QString>

struct PdfInfo {
    QString title;
    QString author;
    QString creator;
};

// Appends info to the finished PDF at path. False when the file is not a PDF as the printer writes them
// (no trailer naming its catalogue) or cannot be written; the file is then left as it was.
bool AppendPdfInfo(const QString& path, const PdfInfo& info);
