/*
 * Appends an incremental update to an existing PDF. The last trailer in the file's final 4 KB
 * gives the object count, the catalogue's number and the offset of the previous cross-reference
 * section. After the old end, the update writes a new information object, a cross-reference
 * section with one entry for it, and a trailer that chains back through /Prev. A failed write
 * truncates the file back to its old size.
 */
#include "output/PdfInfo.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

namespace {

// A PDF text string: UTF-16BE with its byte-order mark, written in hex so that nothing needs escaping.
QByteArray TextString(const QString& text)
{
    // Each UTF-16 unit becomes four upper-case hex digits: "Ab" gives "<FEFF00410062>".
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + ">";
}

}  // namespace

bool AppendPdfInfo(const QString& path, const PdfInfo& info)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = file.size();
    // The last trailer and the offset of the cross-reference section it follows are near the end.
    const qint64 tailSize = std::min<qint64>(size, 4096);
    if (!file.seek(size - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    // The last "trailer" in the tail, which belongs to the newest update.
    const qsizetype trailerAt = tail.lastIndexOf("trailer");
    if (trailerAt < 0)
        return false;
    const QString trailer = QString::fromLatin1(tail.mid(trailerAt));
    // The first capture as a number, or -1 when the pattern does not match.
    const auto number = [&](const char* pattern) {
        const QRegularExpressionMatch match = QRegularExpression(QString::fromLatin1(pattern)).match(trailer);
        return match.hasMatch() ? match.captured(1).toLongLong() : -1;
    };
    const long long objects = number("/Size\\s+(\\d+)");
    const long long root = number("/Root\\s+(\\d+)\\s+0\\s+R");
    // The startxref after the trailer holds the previous cross-reference offset, which becomes
    // /Prev.
    const long long previous = number("startxref\\s+(\\d+)");
    // A missing or zero value leaves the file untouched.
    if (objects <= 0 || root <= 0 || previous <= 0)
        return false;

    // The new information is an object of its own, after the file's last one.
    const long long infoObject = objects;
    QByteArray update = "\n";
    // The byte offset of "N 0 obj", just after the leading newline; the cross-reference entry
    // points there.
    const qint64 objectAt = size + update.size();
    update += QByteArray::number(infoObject) + " 0 obj\n<<\n/Title " + TextString(info.title) + "\n/Author " +
              TextString(info.author) + "\n/Creator " + TextString(info.creator) + "\n/CreationDate (D:" +
              QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
              "Z)\n>>\nendobj\n";
    const qint64 xrefAt = size + update.size();
    // A subsection of one entry starting at the new object, with a ten-digit offset, generation
    // 00000 and "n" for in use.
    update += "xref\n" + QByteArray::number(infoObject) + " 1\n" +
              QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    update += "trailer\n<<\n/Size " + QByteArray::number(objects + 1) + "\n/Root " + QByteArray::number(root) +
              " 0 R\n/Info " + QByteArray::number(infoObject) + " 0 R\n/Prev " + QByteArray::number(previous) +
              "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    if (!file.seek(size) || file.write(update) != update.size() || !file.flush()) {
        // Cuts off a partly written update, so the file is left as it was.
        file.resize(size);
        return false;
    }
    return true;
}
