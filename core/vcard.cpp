#include "core/vcard.h"

#include "core/events.h"
#include "core/transliterate.h"

#include <QFile>
#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace tavio {

namespace {

constexpr qsizetype ChunkBytes = 64 * 1024;
// This limit and the two after it count UTF-16 units, as QString::size() does. That is why the
// cuts below step back by one when the last unit kept is a high surrogate: half a pair is no
// character.
constexpr qsizetype MaxDescription = 255;
constexpr qsizetype MaxName = 255;
constexpr qsizetype ShownCharacters = 40;
constexpr QByteArrayView Utf8Bom("\xEF\xBB\xBF");

// ---------------------------------------------------------------------------------------------
// Bytes in, a piece at a time, so that neither a file nor one of its lines has to fit in memory.

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // The next bytes, valid until the next call; empty only once the input has ended.
    virtual QByteArrayView next() = 0;
};

// Keeps a view and no copy, so the bytes must outlive the source.
class MemorySource : public ByteSource
{
public:
    explicit MemorySource(QByteArrayView bytes)
        : m_bytes(bytes)
    { }
    QByteArrayView next() override
    {
        // For 100000 bytes the sizes are 65536, 34464 and then 0. The last gives the empty view
        // that marks the end, and further calls repeat it because m_at stays at the size.
        const qsizetype size = std::min(ChunkBytes, m_bytes.size() - m_at);
        const QByteArrayView piece = m_bytes.sliced(m_at, size);
        m_at += size;
        return piece;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

class FileSource : public ByteSource
{
public:
    explicit FileSource(const QString &fileName)
        : m_fd(::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY))
        , m_buffer(ChunkBytes, Qt::Uninitialized)
    {
        if (m_fd < 0) {
            throw EInOutError::fromErrno(errno);
        }
    }
    // A constructor that throws gets no destructor call, so the descriptor closed here is one that
    // open() gave.
    ~FileSource() override { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    QByteArrayView next() override
    {
        // A signal may interrupt read() before it delivers anything, and then it is simply tried
        // again. A short read is passed on as it is, and 0 at the end of the file gives the empty
        // view that ends the input.
        for (;;) {
            const ssize_t n = ::read(m_fd, m_buffer.data(), static_cast<size_t>(m_buffer.size()));
            if (n >= 0) {
                return QByteArrayView(m_buffer.constData(), n);
            }
            if (errno != EINTR) {
                throw EInOutError::fromErrno(errno);
            }
        }
    }

private:
    int m_fd;
    QByteArray m_buffer;
};

// The first bytes, looked at for a byte order mark, and then the rest of the source.
class PrefixedSource : public ByteSource
{
public:
    PrefixedSource(QByteArray head, ByteSource &rest)
        : m_head(std::move(head))
        , m_rest(rest)
    { }
    QByteArrayView next() override
    {
        // An empty head must be passed over, because returning it would read as the end of the
        // input. It is empty when the bytes read so far were just a byte order mark.
        if (!m_headDone) {
            m_headDone = true;
            if (!m_head.isEmpty()) {
                return m_head;
            }
        }
        return m_rest.next();
    }

private:
    QByteArray m_head;
    ByteSource &m_rest;
    bool m_headDone = false;
};

// Old Windows address books write UTF-16; the reader below reads UTF-8 and 8-bit text only.
class Utf16Source : public ByteSource
{
public:
    Utf16Source(ByteSource &source, QStringConverter::Encoding encoding)
        : m_source(source)
        , m_decoder(encoding)
    { }
    QByteArrayView next() override
    {
        // A piece may decode to nothing, for instance a single byte of a two-byte unit, which the
        // decoder keeps for the next call. Handing on that empty result would end the input early,
        // so the loop asks the source for more.
        for (;;) {
            const QByteArrayView in = m_source.next();
            if (in.isEmpty()) {
                return {};
            }
            m_out = QString(m_decoder.decode(in)).toUtf8();
            if (!m_out.isEmpty()) {
                return m_out;
            }
        }
    }

private:
    ByteSource &m_source;
    QStringDecoder m_decoder;
    QByteArray m_out;
};

// ---------------------------------------------------------------------------------------------
// Lines. Folding (RFC 2425: a line end followed by a space or tab) and quoted-printable soft
// line breaks are undone on bytes, before any decoding, so that a character whose bytes a fold
// splits comes out whole.

void appendCapped(QByteArray &to, const char *bytes, qsizetype size)
{
    // Bytes past the cap are dropped here without a report. The callers add up the full length
    // separately, and LogicalLine::truncated() compares the two.
    const qsizetype room = MaxPropertyBytes - to.size();
    if (room > 0) {
        to.append(bytes, std::min(room, size));
    }
}

bool isBlank(char c)
{
    // Lines from LineReader hold no CR, but a value decoded from quoted-printable can bring one
    // back as =0D.
    return c == ' ' || c == '\t' || c == '\r';
}

struct PhysicalLine
{
    QByteArray text; // at most MaxPropertyBytes of the line, without its line end
    qint64 length = 0; // of the whole line, without its line end
    char lastSignificant = 0; // the last byte that is not a space, tab or CR; 0 if none
    // Counted from 1, which leaves 0 free to mean "no line" in RawName and in Reader.
    qint64 number = 0;
};

class LineReader
{
public:
    explicit LineReader(ByteSource &source)
        : m_source(source)
    { }

    // False once the input has ended. A last line without a line end is a line too. CR, LF
    // and CR LF all end a line: files from classic Mac OS end them with CR alone.
    bool read(PhysicalLine &line)
    {
        line.text.resize(0);
        line.length = 0;
        line.lastSignificant = 0;
        bool any = false;
        for (;;) {
            // A line may span several pieces, so the loop runs until a line end or the end of the
            // input. m_piece and m_at keep the unread rest for the next call.
            if (m_at == m_piece.size()) {
                m_piece = m_source.next();
                m_at = 0;
                if (m_piece.isEmpty()) {
                    break;
                }
            }
            // The CR has ended the line before, so an LF right after it belongs to that line end.
            // The flag is a member because the LF may be the first byte of the next piece. "A",
            // CR, LF, "B" gives two lines; "A", CR, CR, "B" gives three, the middle one empty.
            if (m_afterCarriageReturn) {
                m_afterCarriageReturn = false;
                if (m_piece[m_at] == '\n') {
                    ++m_at;
                    continue;
                }
            }
            const char *begin = m_piece.data() + m_at;
            const qsizetype left = m_piece.size() - m_at;
            const char *end
                = std::find_if(begin, begin + left, [](char c) { return c == '\n' || c == '\r'; });
            const qsizetype size = end - begin;
            // Reached once there is a byte of this line to look at, be it just its line end. An
            // empty line therefore counts, while a line end at the very end of the input starts no
            // further line.
            any = true;
            appendCapped(line.text, begin, size);
            line.length += size;
            // A piece of blanks alone leaves what an earlier piece of the line gave. Bytes past
            // the cap are looked at too, so the '=' of a soft break is noticed even on a line too
            // long to keep.
            for (qsizetype i = size; i > 0; --i) {
                if (!isBlank(begin[i - 1])) {
                    line.lastSignificant = begin[i - 1];
                    break;
                }
            }
            m_at += size;
            if (size < left) {
                m_afterCarriageReturn = *end == '\r';
                ++m_at;
                break;
            }
        }
        if (!any) {
            return false;
        }
        line.number = ++m_count;
        return true;
    }

private:
    ByteSource &m_source;
    QByteArrayView m_piece;
    qsizetype m_at = 0;
    qint64 m_count = 0;
    bool m_afterCarriageReturn = false;
};

enum class Encoding { Plain, QuotedPrintable, Base64 };

// One content line taken apart; every view points into the line's text.
struct Property
{
    QByteArrayView group;
    QByteArrayView name;
    QByteArrayView value;
    Encoding encoding = Encoding::Plain;
    QByteArrayView charset;
    QByteArrayView valueType;
    QByteArrayView calscale;
    QByteArrayView omitYear;
};

bool sameText(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && isBlank(text.back())) {
        text.chop(1);
    }
    return text;
}

// The empty text is refused, so ":x", which has no name, and ".FN:x", whose group is empty, do not
// parse.
bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '-' || c == '_';
    });
}

void applyParameter(QByteArrayView parameter, Property &property)
{
    const qsizetype equals = parameter.indexOf('=');
    // vCard 2.1 lets a parameter stand without its name: TEL;HOME;VOICE, NOTE;QUOTED-PRINTABLE.
    if (equals < 0) {
        const QByteArrayView bare = trimmed(parameter);
        if (sameText(bare, "QUOTED-PRINTABLE")) {
            property.encoding = Encoding::QuotedPrintable;
        } else if (sameText(bare, "BASE64")) {
            property.encoding = Encoding::Base64;
        }
        return;
    }
    const QByteArrayView name = trimmed(parameter.first(equals));
    QByteArrayView value = trimmed(parameter.sliced(equals + 1));
    // The quotes come off when they enclose the whole value. The size test keeps a single '"' from
    // being taken for both of them.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.sliced(1, value.size() - 2);
    }
    if (sameText(name, "ENCODING")) {
        if (sameText(value, "QUOTED-PRINTABLE")) {
            property.encoding = Encoding::QuotedPrintable;
        } else if (sameText(value, "BASE64") || sameText(value, "B")) {
            property.encoding = Encoding::Base64;
        } else {
            // Values such as 8BIT mean that the bytes stand as they are. Of several encoding
            // parameters the last decides, so this also undoes an earlier one.
            property.encoding = Encoding::Plain;
        }
    } else if (sameText(name, "CHARSET")) {
        property.charset = value;
    } else if (sameText(name, "VALUE")) {
        property.valueType = value;
    } else if (sameText(name, "CALSCALE")) {
        property.calscale = value;
    } else if (sameText(name, "X-APPLE-OMIT-YEAR")) {
        property.omitYear = value;
    }
}

// `quoting`: whether a double quote protects ';' and ':' (vCard 3.0 and later); vCard 2.1 has
// no quoting, so a line that does not parse with it is tried again without.
bool parseProperty(QByteArrayView line, Property &property, bool quoting)
{
    // An attempt with quoting may have filled in parameters before it failed; the attempt without
    // must not inherit them.
    property = Property();
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && line[i] != ';' && line[i] != ':') {
        ++i;
    }
    if (i == n) {
        return false;
    }
    const QByteArrayView fullName = trimmed(line.first(i));
    // "item1.X-ABDATE" splits into the group "item1" and the name "X-ABDATE". The split is at the
    // last dot, and a group with a dot of its own then fails isToken.
    const qsizetype dot = fullName.lastIndexOf('.');
    property.name = dot < 0 ? fullName : fullName.sliced(dot + 1);
    if (dot >= 0) {
        property.group = fullName.first(dot);
        if (!isToken(property.group)) {
            return false;
        }
    }
    if (!isToken(property.name)) {
        return false;
    }
    // Each turn starts at a ';' and stops at the next ';' or ':' outside quotes. Running off the
    // end returns false, so line[i] is in range at every test, and after the loop it is the ':'
    // before the value. "BDAY;VALUE=date:1985-04-12" takes one turn.
    while (line[i] == ';') {
        const qsizetype start = ++i;
        bool quoted = false;
        while (i < n) {
            const char c = line[i];
            if (c == '"' && quoting) {
                quoted = !quoted;
            } else if (!quoted && (c == ';' || c == ':')) {
                break;
            }
            ++i;
        }
        if (i == n) {
            return false;
        }
        applyParameter(line.sliced(start, i - start), property);
    }
    property.value = line.sliced(i + 1);
    return true;
}

// In NOTE;X=5":abc the quote opens and never closes, so the first attempt runs to the end and
// fails; the second ends the parameter at the ':' and gives the value "abc". Without a double
// quote in the line both attempts would be the same, so the second is left out.
bool parseProperty(QByteArrayView line, Property &property)
{
    return parseProperty(line, property, true)
        || (line.contains('"') && parseProperty(line, property, false));
}

// Whether `text` opens with the name of a property a card may hold, with or without a group,
// followed by its parameters or value: "BDAY:", "item1.X-ABDATE;", "END:".
bool startsNewProperty(QByteArrayView text)
{
    static constexpr std::array<const char *, 44> Known { "ADR", "AGENT", "ANNIVERSARY", "BDAY",
        "BEGIN", "CALADRURI", "CALURI", "CATEGORIES", "CLASS", "CLIENTPIDMAP", "EMAIL", "END",
        "FBURL", "FN", "GENDER", "GEO", "IMPP", "KEY", "KIND", "LABEL", "LANG", "LOGO", "MAILER",
        "MEMBER", "N", "NAME", "NICKNAME", "NOTE", "ORG", "PHOTO", "PRODID", "PROFILE", "RELATED",
        "REV", "ROLE", "SORT-STRING", "SOUND", "SOURCE", "TEL", "TITLE", "TZ", "UID", "URL",
        "VERSION" };
    qsizetype at = 0;
    qsizetype nameStart = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && at > nameStart) {
            nameStart = at + 1;
        } else if (c == ';' || c == ':') {
            break;
        } else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') {
            // A space, an '=' or any other such character shows the text to be a value going on:
            // "Tell me: more" is refused at its first space.
            return false;
        }
    }
    if (at == text.size() || at == nameStart) {
        return false;
    }
    const QByteArrayView name = text.sliced(nameStart, at - nameStart);
    // Extension names cannot be listed, so "X-" and at least one more character is enough.
    if (name.size() > 2 && sameText(name.first(2), "X-")) {
        return true;
    }
    return std::any_of(
        Known.begin(), Known.end(), [&](const char *known) { return sameText(name, known); });
}

struct LogicalLine
{
    QByteArray text; // at most MaxPropertyBytes
    qint64 length = 0; // of the whole unfolded line
    qint64 number = 0; // of its first physical line
    bool truncated() const { return text.size() < length; }
};

// Reads one physical line ahead, because it takes the following line to tell whether the current
// one goes on. m_next means something while m_ahead is true.
class PropertyReader
{
public:
    explicit PropertyReader(ByteSource &source)
        : m_lines(source)
    {
        // The source is read here already, so its errors can come out of the constructor.
        advance();
    }

    bool read(LogicalLine &line)
    {
        if (!m_ahead) {
            return false;
        }
        // Swapping hands the text over without a copy and gives m_next the caller's old buffer to
        // fill.
        std::swap(line.text, m_next.text);
        line.length = m_next.length;
        line.number = m_next.number;
        char lastSignificant = m_next.lastSignificant;
        advance();
        // A BOM may start any line where files were put together with cat.
        while (line.text.startsWith(Utf8Bom)) {
            line.text.remove(0, Utf8Bom.size());
            // Both shrink together, or a line that was kept whole would count as truncated.
            line.length -= Utf8Bom.size();
        }
        // Worked out at the first line that ends in '=' and then kept, since the name and
        // parameters stand in front of whatever is joined on. The Property stays local to the
        // block that parses it: its views point into line.text, which may move as it grows.
        std::optional<bool> quotedPrintable;
        for (;;) {
            // The length test ends the folding at an empty line and keeps front() off an empty
            // text.
            while (m_ahead && m_next.length > 0
                && (m_next.text.front() == ' ' || m_next.text.front() == '\t')) {
                // One space or tab marks the fold and goes; further ones belong to the value. The
                // length below grows by the whole line, not by the bytes that still fitted, and
                // that is how truncation shows.
                appendCapped(line.text, m_next.text.constData() + 1, m_next.text.size() - 1);
                line.length += m_next.length - 1;
                // A continuation of blanks alone leaves the earlier last byte in force, so a soft
                // break before it is still seen.
                if (m_next.lastSignificant != 0) {
                    lastSignificant = m_next.lastSignificant;
                }
                advance();
            }
            // A quoted-printable value whose line ends in '=' goes on at the start of the next
            // line, which is not indented.
            if (!m_ahead || lastSignificant != '=') {
                break;
            }
            if (!quotedPrintable) {
                Property property;
                quotedPrintable = parseProperty(line.text, property)
                    && property.encoding == Encoding::QuotedPrintable;
            }
            if (!*quotedPrintable) {
                break;
            }
            // A writer that ended the value with '=' all the same did not mean the next
            // property to be part of it; a line that goes on with a soft break of its own is
            // the value's next line, whatever it starts with.
            const bool startsProperty
                = m_next.lastSignificant != '=' && startsNewProperty(m_next.text);
            // Takes off the soft break, that is the '=' and any blanks after it. "caf=C3="
            // followed by "=A9" becomes "caf=C3=A9", whose two escapes then decode to one
            // character. The length falls by the same number of bytes as the text.
            if (!line.truncated() || startsProperty) {
                const qsizetype kept = line.text.size();
                while (!line.text.isEmpty() && isBlank(line.text.back())) {
                    line.text.chop(1);
                }
                line.text.chop(1);
                line.length -= kept - line.text.size();
            }
            // The '=' is gone, but the next line has not been consumed: it stays in m_next and
            // opens the next logical line.
            if (startsProperty) {
                break;
            }
            appendCapped(line.text, m_next.text.constData(), m_next.text.size());
            line.length += m_next.length;
            // Taken over even when it is 0, unlike in the folding above: an empty or blank line
            // ends the chain of soft breaks.
            lastSignificant = m_next.lastSignificant;
            advance();
        }
        return true;
    }

private:
    void advance() { m_ahead = m_lines.read(m_next); }

    LineReader m_lines;
    PhysicalLine m_next;
    bool m_ahead = false;
};

// ---------------------------------------------------------------------------------------------
// Values.

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// "=C3=A9" gives the two bytes C3 and A9, and lower-case digits are read too. "=G1" comes out as
// it stands. A lone '=' as the very last byte is dropped, being a soft break with no line after
// it.
QByteArray decodeQuotedPrintable(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '=') {
            out.append(c);
        } else if (i + 2 < text.size() && hexDigit(text[i + 1]) >= 0
            && hexDigit(text[i + 2]) >= 0) {
            out.append(static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
            i += 2;
        } else if (i + 1 < text.size()) {
            out.append(c); // not an escape: kept as written
        }
    }
    return out;
}

// Gives the caller a copy of its own, which may outlast the line. Base64 is not decoded here:
// take() reports such a property and returns before it uses the value.
QByteArray valueBytes(const Property &property)
{
    return property.encoding == Encoding::QuotedPrintable ? decodeQuotedPrintable(property.value)
                                                          : property.value.toByteArray();
}

struct ConverterCloser
{
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(const char *name)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

QString convert(UConverter *converter, QByteArrayView bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text(
        bytes.data(), static_cast<int32_t>(bytes.size()), converter, status);
    // One replacement character per byte keeps the value from looking empty. A name made of
    // nothing else has no letter, so finish() goes on to the next name.
    if (U_FAILURE(status)) {
        return QString(bytes.size(), QChar::ReplacementCharacter);
    }
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

class TextDecoder
{
public:
    // Empty when `charset` names no character set ICU knows. Without a charset the text is
    // UTF-8 when it reads as UTF-8 and Windows-1252 otherwise, which is what vCard 2.1 files
    // from Windows are.
    std::optional<QString> decode(QByteArrayView bytes, QByteArrayView charset)
    {
        if (charset.isEmpty()) {
            // Stateless makes a sequence cut off at the end an error instead of keeping it for a
            // further call. "Zoë" in Windows-1252 ends in the byte EB, which in UTF-8 opens a
            // longer sequence; the error sends the text to Windows-1252, where EB is "ë".
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = utf8.decode(bytes);
            if (!utf8.hasError()) {
                return text;
            }
            return windows1252(bytes);
        }
        if (sameText(charset, "UTF-8") || sameText(charset, "UTF8")) {
            // With the label given there is no second guess: bytes that are not UTF-8 become
            // replacement characters.
            return QString::fromUtf8(bytes);
        }
        const Converter converter = openConverter(charset.toByteArray().constData());
        if (!converter) {
            return std::nullopt;
        }
        UErrorCode status = U_ZERO_ERROR;
        const QByteArrayView canonical = ucnv_getName(converter.get(), &status);
        // As web browsers do: text labelled Latin-1 or ASCII is Windows-1252 in practice, and
        // 0x80..0x9F as Latin-1 controls would mean nothing in a name.
        if (U_SUCCESS(status) && (canonical == "ISO-8859-1" || canonical == "US-ASCII")) {
            return windows1252(bytes);
        }
        return convert(converter.get(), bytes);
    }

private:
    QString windows1252(QByteArrayView bytes)
    {
        // Opened at the first text that needs it and kept for later ones. Should ICU not have it,
        // Latin-1 still gives a character for every byte and differs in 0x80 to 0x9F alone.
        if (!m_windows1252) {
            m_windows1252 = openConverter("windows-1252");
        }
        return m_windows1252 ? convert(m_windows1252.get(), bytes) : QString::fromLatin1(bytes);
    }

    Converter m_windows1252;
};

// vCard text escapes: \n \N \\ \, \; and, as some exporters write, \: . A backslash before any
// other character stays as written.
QString unescape(QStringView text, QChar commaAs = QLatin1Char(','))
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Replaces bare commas; an escaped one comes out as ',' further down. With a space for
        // commaAs the given names "Anna,Maria" read "Anna Maria".
        if (c == QLatin1Char(',')) {
            out.append(commaAs);
            continue;
        }
        // A backslash at the very end has nothing to escape and is kept. The test also keeps
        // text[i + 1] below in range.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out.append(c);
            continue;
        }
        const QChar next = text[i + 1];
        if (next == QLatin1Char('n') || next == QLatin1Char('N')) {
            out.append(QLatin1Char('\n'));
            ++i;
        } else if (next == QLatin1Char('\\') || next == QLatin1Char(',') || next == QLatin1Char(';')
            || next == QLatin1Char(':')) {
            out.append(next);
            ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

// The components of a structured value (N, ORG), split at the semicolons no backslash escapes.
QList<QStringView> components(QStringView text)
{
    // The parts are views into the text, which must outlive them, and they still hold their
    // backslashes. Callers split first and unescape each part after; the other way round, an
    // escaped semicolon would split a name.
    QList<QStringView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Steps over the escaped character, so "a\;b;c" splits into "a\;b" and "c".
        if (text[i] == QLatin1Char('\\')) {
            ++i;
        } else if (text[i] == QLatin1Char(';')) {
            parts.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    // The rest after the last semicolon is a part even when it is empty, so the list has at least
    // one entry.
    parts.append(text.sliced(std::min(start, text.size())));
    return parts;
}

// Whitespace and control characters as one space, trimmed, at most MaxName long; empty when
// nothing would be left of it in a description.
QString normalisedName(const QString &text)
{
    QString name = AsOneLine(text);
    if (name.size() > MaxName) {
        name.truncate(name.at(MaxName - 1).isHighSurrogate() ? MaxName - 1 : MaxName);
        name = name.trimmed();
    }
    return TrimDescription(name).isEmpty() ? QString() : name;
}

bool hasStorableLetter(const QString &text)
{
    // Looks at single UTF-16 units, so a letter written as a surrogate pair does not count.
    // finish() passes it transliterated text.
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.isLetter() && IsStorableCharacter(c); });
}

// A value as a message shows it: readable, short.
QString shown(QByteArrayView bytes)
{
    // A UTF-8 character takes at most 4 bytes, so 160 bytes are enough for the 40 units shown. If
    // the cut falls inside a character, the damaged end lies beyond those 40 and is truncated
    // below.
    QString text = QString::fromUtf8(bytes.first(std::min(bytes.size(), ShownCharacters * 4)));
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control) {
            c = QChar::ReplacementCharacter;
        }
    }
    if (text.size() > ShownCharacters) {
        text.truncate(
            text.at(ShownCharacters - 1).isHighSurrogate() ? ShownCharacters - 1 : ShownCharacters);
        text += QChar(0x2026);
    }
    return text;
}

// Digits [from, from + count) of text as a number; -1 unless all are digits.
int number(QByteArrayView text, qsizetype from, qsizetype count)
{
    // The caller has checked that the range lies inside the text. Signs and spaces are not digits
    // and give -1; counts of 2 and 4 are in use, far from overflowing an int.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// A time of day after a date's 'T', taken loosely since only the date counts: hours first,
// then minutes, seconds, a fraction or a zone in any of the ISO 8601 spellings.
bool isTimeOfDay(QByteArrayView text)
{
    // "120000Z" and "12:00:00+02:00" pass. Nothing at all after the 'T' does not, so "1985-04-12T"
    // is no date.
    return text.size() >= 2 && number(text, 0, 2) >= 0
        && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || c == ':' || c == '.' || c == ',' || c == 'Z'
                   || c == 'z' || c == '+' || c == '-';
           });
}

struct ParsedDate
{
    std::optional<DayNumber> date;
    QString problem; // when there is no date: why, to follow the value in a message
};

// The forms address books write: 19850412, 1985-04-12, --0412, --04-12, any of them with a
// time after a 'T'. Anything else, a year and month only say, is no date.
ParsedDate parseDate(const Property &property)
{
    if (!property.calscale.isEmpty() && !sameText(property.calscale, "GREGORIAN")) {
        return { std::nullopt,
            QStringLiteral("is in the %1 calendar, not the Gregorian one")
                .arg(shown(property.calscale)) };
    }
    if (sameText(property.valueType, "TEXT")) {
        return { std::nullopt, QStringLiteral("is text, not a date") };
    }
    const QByteArray bytes = valueBytes(property);
    QByteArrayView text = trimmed(bytes);
    // A letter that is missing gives -1, so the larger index is that of the one present, or -1
    // when there is no time.
    const qsizetype t = std::max(text.indexOf('T'), text.indexOf('t'));
    if (t >= 0) {
        if (!isTimeOfDay(text.sliced(t + 1))) {
            return { std::nullopt, QStringLiteral("is not a date") };
        }
        text = text.first(t);
    }
    int year = -1;
    int month = -1;
    int day = -1;
    bool hasYear = true;
    // The length picks the form and the digits confirm it: "1985-4-1" has 8 bytes too, but its
    // month would be read from "-4", which gives -1 and is refused below.
    if (text.size() == 8) {
        year = number(text, 0, 4);
        month = number(text, 4, 2);
        day = number(text, 6, 2);
    } else if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        year = number(text, 0, 4);
        month = number(text, 5, 2);
        day = number(text, 8, 2);
    } else if (text.size() == 6 && text.startsWith("--")) {
        year = YearUnknown;
        hasYear = false;
        month = number(text, 2, 2);
        day = number(text, 4, 2);
    } else if (text.size() == 7 && text.startsWith("--") && text[4] == '-') {
        year = YearUnknown;
        hasYear = false;
        month = number(text, 2, 2);
        day = number(text, 5, 2);
    }
    if (year < 0 || month < 0 || day < 0) {
        return { std::nullopt, QStringLiteral("is not a date") };
    }
    // Apple writes a date without a year in a year of its choosing and names that year.
    if (hasYear && !property.omitYear.isEmpty()
        && trimmed(property.omitYear) == QByteArray::number(year)) {
        // BDAY;X-APPLE-OMIT-YEAR=1604:1604-04-12 names the year it is written in, so 12 April is
        // kept without one. A date in any other year than the one named keeps its year.
        year = YearUnknown;
    }
    // The digits alone let a month of 99 through; the calendar is checked here, before anything is
    // encoded.
    if (!IsValidDate(year, month, day)) {
        return { std::nullopt, QStringLiteral("is not a date") };
    }
    return { EncodeDayNumber(year, month, day), QString() };
}

// ---------------------------------------------------------------------------------------------
// Cards.

enum class Field {
    // Stands for a property the reader has no use for, which is passed over without a report.
    Other,
    Begin,
    End,
    Agent,
    FullName,
    Name,
    Organisation,
    Date,
    AppleDate,
    AppleLabel,
    AndroidCustom
};

struct FieldName
{
    QByteArrayView name;
    Field field;
    // Read for the three kinds of date property, to make the event or word a message. In the other
    // rows it fills the place and is not looked at.
    ContactEventKind kind;
};

constexpr FieldName FieldNames[] = {
    { "BEGIN", Field::Begin, ContactEventKind::Birthday },
    { "END", Field::End, ContactEventKind::Birthday },
    { "AGENT", Field::Agent, ContactEventKind::Birthday },
    { "FN", Field::FullName, ContactEventKind::Birthday },
    { "N", Field::Name, ContactEventKind::Birthday },
    { "ORG", Field::Organisation, ContactEventKind::Birthday },
    { "BDAY", Field::Date, ContactEventKind::Birthday },
    { "ANNIVERSARY", Field::Date, ContactEventKind::Anniversary },
    { "X-ANNIVERSARY", Field::Date, ContactEventKind::Anniversary },
    { "X-EVOLUTION-ANNIVERSARY", Field::Date, ContactEventKind::Anniversary },
    { "X-KADDRESSBOOK-X-ANNIVERSARY", Field::Date, ContactEventKind::Anniversary },
    { "X-MS-ANNIVERSARY", Field::Date, ContactEventKind::Anniversary },
    { "X-ABDATE", Field::AppleDate, ContactEventKind::Anniversary },
    { "X-ABLABEL", Field::AppleLabel, ContactEventKind::Anniversary },
    { "X-ANDROID-CUSTOM", Field::AndroidCustom, ContactEventKind::Anniversary },
};

// Null for a name not in the table, which is no error: take() treats it as Field::Other.
const FieldName *fieldOf(QByteArrayView name)
{
    for (const FieldName &field : FieldNames) {
        if (field.name.size() == name.size() && sameText(field.name, name)) {
            return &field;
        }
    }
    return nullptr;
}

// Matched as a whole but for letter case. A label typed by hand, even plain "Anniversary", is not
// this one, and its date is left out.
constexpr QLatin1String AppleAnniversaryLabel("_$!<Anniversary>!$_");
constexpr QStringView AndroidEvent(u"vnd.android.cursor.item/contact_event");
constexpr QStringView AndroidAnniversaryType(u"1");

QString kindName(ContactEventKind kind)
{
    return kind == ContactEventKind::Birthday ? QStringLiteral("birthday")
                                              : QStringLiteral("anniversary");
}

struct CardDate
{
    // Reports the date's place, and lets finish() put Apple dates back in file order among the
    // others.
    qint64 line;
    ContactEventKind kind;
    DayNumber date;
};

// An Apple date whose label may come before or after it.
struct AppleDate
{
    qint64 line;
    // In upper case, as the groups of labels are, so that "item1" and "ITEM1" meet. Empty when the
    // property had no group, and then no label can belong to it.
    QByteArray group;
    std::optional<DayNumber> date;
    QString problem; // when there is no date, the message that reports it
};

// FN, N or ORG as written, decoded only once its card turns out to have dates.
struct RawName
{
    qint64 line = 0; // 0 while the card has none
    // A copy, as is the charset: the line it came from has been overwritten by the time finish()
    // decodes it.
    QByteArray value; // quoted-printable decoded already
    QByteArray charset;
    QString what;
};

struct Card
{
    qint64 beginLine = 0;
    std::array<RawName, 3> names; // the first FN, N and ORG, in the order they are preferred
    std::vector<CardDate> dates;
    std::vector<AppleDate> appleDates;
    // Groups whose label says anniversary, in upper case. finish() looks each Apple date's group
    // up here.
    std::vector<QByteArray> anniversaryGroups;
    qint64 nesting = 0; // depth inside vCard 2.1 AGENT cards, whose dates are not ours
    bool agentAhead = false; // the last line was an AGENT whose card follows
    // Set with the first refusal, so that a card reports its limit once.
    bool tooManyDates = false;

    // Labels count as well as dates, so repeated labels cannot make a card grow without bound.
    qsizetype heldItems() const
    {
        return static_cast<qsizetype>(dates.size() + appleDates.size() + anniversaryGroups.size());
    }
};

// A state machine over logical lines, in which m_card is empty between cards. It serves one
// read(), which moves the result out at the end.
class Reader
{
public:
    VCardRead read(ByteSource &source)
    {
        PropertyReader lines(source);
        LogicalLine line;
        while (lines.read(line)) {
            take(line);
        }
        // The input may end inside a card or after loose text, and both are reported before the
        // result is judged.
        if (m_card) {
            unterminated();
        }
        endOutsideText();
        // A card counts from its BEGIN line, so a file whose one card has no END gives a result
        // with a report in it and no exception.
        if (m_result.cardCount == 0) {
            if (m_firstTextLine == 0) {
                throw EVCardError(QStringLiteral("The file holds no contact cards: it is empty"));
            }
            throw EVCardError(
                QStringLiteral("The file holds no contact cards (no line BEGIN:VCARD); line %1 "
                               "reads '%2'")
                    .arg(m_firstTextLine)
                    .arg(m_firstText));
        }
        // Reports are not made in line order: loose text is reported when its run ends, and names
        // and Apple dates at END:VCARD. The stable sort keeps reports on the same line in the
        // order they were made.
        std::stable_sort(m_result.skipped.begin(), m_result.skipped.end(),
            [](const SkippedItem &a, const SkippedItem &b) { return a.line < b.line; });
        return std::move(m_result);
    }

private:
    void take(const LogicalLine &line)
    {
        const QByteArrayView text = line.text;
        // An empty line ends a base64 value. A truncated line is not taken for empty even if the
        // part kept is blank, since more followed.
        if (!line.truncated() && trimmed(text).isEmpty()) {
            m_base64Lines = false;
            return;
        }
        Property property;
        const bool parsed = parseProperty(text, property);
        const FieldName *field = parsed ? fieldOf(property.name) : nullptr;
        const bool isVCard = !line.truncated() && sameText(trimmed(property.value), "VCARD");
        if (!m_card) {
            if (field && field->field == Field::Begin && isVCard) {
                endOutsideText();
                begin(line.number);
            } else {
                outsideText(line, text);
            }
            return;
        }
        // The lines of a vCard 2.1 base64 value after its first, up to an empty line.
        if (m_base64Lines && !text.contains(':')) {
            return;
        }
        // The base64 alphabet has no ':', so a line with one starts a property even where the
        // writer left out the empty line.
        m_base64Lines = false;
        if (!parsed) {
            skip(line.number, line.truncated() ? SkipReason::TooLong : SkipReason::NotAProperty,
                line.truncated()
                    ? QStringLiteral("a line of more than %1 bytes that is no property")
                          .arg(MaxPropertyBytes)
                    : QStringLiteral("'%1' is not a property (name:value)").arg(shown(text)));
            return;
        }
        // Noted before the kind of property is looked at, because the values that run on like
        // this, photos for instance, belong to properties that are otherwise passed over.
        if (property.encoding == Encoding::Base64) {
            m_base64Lines = true;
        }
        Card &card = *m_card;
        // Holds for the next property alone: whatever that is, the flag is cleared. Empty lines
        // have returned earlier and leave it set.
        const bool agentAhead = std::exchange(card.agentAhead, false);
        const Field kind = field ? field->field : Field::Other;
        if (kind == Field::Begin && isVCard) {
            if (card.nesting > 0 || agentAhead) {
                ++card.nesting;
            } else {
                // A BEGIN that belongs to no agent means that the card before it has lost its END.
                // That card is reported and dropped, and reading goes on with the new one.
                unterminated();
                begin(line.number);
            }
            return;
        }
        if (kind == Field::End && isVCard) {
            // With AGENT: and then BEGIN, END, END, the nesting goes to 1, back to 0, and the
            // second END finishes the outer card.
            if (card.nesting > 0) {
                --card.nesting;
            } else {
                finish();
            }
            return;
        }
        if (kind == Field::Agent) {
            // vCard 2.1 puts the agent's card on the lines after AGENT:, and some writers start
            // it on the AGENT line itself; either way its dates are the agent's.
            const QByteArrayView value = trimmed(property.value);
            // The name ends at the first ':', so AGENT:BEGIN:VCARD arrives here with the value
            // "BEGIN:VCARD" and its card is open already. Any other text is the agent itself, with
            // no card to follow.
            if (sameText(value, "BEGIN:VCARD")) {
                ++card.nesting;
            } else {
                card.agentAhead = value.isEmpty();
            }
            return;
        }
        // Stands before the checks on length and encoding, so an agent's properties raise no
        // reports of those kinds.
        if (card.nesting > 0) {
            return;
        }
        // BEGIN and END come this far when their value is something other than VCARD. Past this
        // point field is not null, which the lambda below relies on.
        if (kind == Field::Other || kind == Field::Begin || kind == Field::End) {
            return;
        }
        const auto what = [&property, field] { return propertyName(property, *field); };
        // A photo may well be longer than the cap, but it has returned above; the report is for
        // properties the reader would have used.
        if (line.truncated()) {
            skip(line.number, SkipReason::TooLong,
                QStringLiteral("%1 is longer than %2 bytes").arg(what()).arg(MaxPropertyBytes));
            return;
        }
        if (property.encoding == Encoding::Base64) {
            skip(line.number, SkipReason::Undecodable,
                QStringLiteral("%1 is base64-encoded").arg(what()));
            return;
        }
        switch (kind) {
        case Field::FullName:
        case Field::Name:
        case Field::Organisation:
            // The first of each kind counts, and a line of 0 shows that none has been stored yet.
            if (RawName &name = card.names[nameIndex(kind)]; name.line == 0) {
                name
                    = { line.number, valueBytes(property), property.charset.toByteArray(), what() };
            }
            break;
        case Field::Date:
            if (hasRoom(line.number)) {
                // The message is passed as a function, so its text is built when the date turns
                // out not to be one.
                addDate(line.number, field->kind, parseDate(property),
                    [&] { return dateProblem(what(), valueBytes(property)); });
            }
            break;
        case Field::AppleDate:
            if (hasRoom(line.number)) {
                ParsedDate parsed = parseDate(property);
                // A bad date has its message written now, while the property is at hand, but is
                // reported in finish() if a label makes it an anniversary.
                card.appleDates.push_back(
                    { line.number, property.group.toByteArray().toUpper(), parsed.date,
                        parsed.date ? QString()
                                    : dateProblem(what(), valueBytes(property)) + parsed.problem });
            }
            break;
        case Field::AppleLabel:
            // The order matters: the text is decoded first, so an unknown character set is
            // reported with or without a group, and room is asked for last, so a label of no use
            // takes none.
            if (const auto text = decodedText(line, property, what); text
                && !property.group.isEmpty()
                && text->trimmed().compare(AppleAnniversaryLabel, Qt::CaseInsensitive) == 0
                && hasRoom(line.number)) {
                card.anniversaryGroups.push_back(property.group.toByteArray().toUpper());
            }
            break;
        case Field::AndroidCustom:
            if (const auto text = decodedText(line, property, what)) {
                androidEvent(line.number, *text, what);
            }
            break;
        default:
            break;
        }
    }

    // Android keeps events other than the birthday as its own property:
    // X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;<date>;<type>;<label>;...
    // where type 1 is an anniversary.
    template<typename What>
    void androidEvent(qint64 line, const QString &text, const What &what)
    {
        // "vnd.android.cursor.item/contact_event;2010-06-05;1" gives three parts and an
        // anniversary on 5 June 2010. Other items and types are passed over in silence, and room
        // is asked for when everything else fits.
        const QList<QStringView> parts = components(text);
        if (parts.size() < 3 || parts[0].trimmed() != AndroidEvent
            || parts[2].trimmed() != AndroidAnniversaryType || !hasRoom(line)) {
            return;
        }
        Property date;
        // Must live as long as the Property below, whose value is a view into it. The text is
        // decoded already, so that Property carries no encoding or charset.
        const QByteArray value = unescape(parts[1]).toUtf8();
        date.value = value;
        addDate(line, ContactEventKind::Anniversary, parseDate(date),
            [&] { return dateProblem(what(), value); });
    }

    // Gives the name as messages show it: an X-ABDATE in group item1 reads "anniversary
    // (item1.X-ABDATE)". isToken has let nothing but ASCII through, so Latin-1 is enough.
    static QString propertyName(const Property &property, const FieldName &field)
    {
        QString name = QString::fromLatin1(property.name);
        if (!property.group.isEmpty()) {
            name = QString::fromLatin1(property.group) + QLatin1Char('.') + name;
        }
        switch (field.field) {
        case Field::Date:
        case Field::AppleDate:
        case Field::AndroidCustom:
            return QStringLiteral("%1 (%2)").arg(kindName(field.kind), name);
        default:
            return name;
        }
    }

    template<typename What>
    std::optional<QString> decodedText(
        const LogicalLine &line, const Property &property, const What &what)
    {
        std::optional<QString> text = m_decoder.decode(valueBytes(property), property.charset);
        if (!text) {
            skip(line.number, SkipReason::Undecodable,
                QStringLiteral("%1 is in the character set '%2', which is not known")
                    .arg(what(), shown(property.charset)));
        }
        return text;
    }

    // The order of preference. It must agree with the cases of decodedName, which tells the kinds
    // apart by this index alone.
    static std::size_t nameIndex(Field field)
    {
        return field == Field::FullName ? 0 : field == Field::Name ? 1 : 2;
    }

    // Empty when the card has no such name or it cannot be decoded, which is reported.
    QString decodedName(const RawName &raw, std::size_t index)
    {
        if (raw.line == 0) {
            return QString();
        }
        const std::optional<QString> text = m_decoder.decode(raw.value, raw.charset);
        if (!text) {
            skip(raw.line, SkipReason::Undecodable,
                QStringLiteral("%1 is in the character set '%2', which is not known")
                    .arg(raw.what, shown(raw.charset)));
            return QString();
        }
        switch (index) {
        case 0:
            return normalisedName(unescape(*text));
        case 1: {
            // "Given Family" out of Family;Given;Additional;Prefixes;Suffixes.
            const QList<QStringView> parts = components(*text);
            // value() gives an empty view for a component that is not there. "Smith;Anna,Maria"
            // becomes "Anna Maria Smith", and the space left over when one of the two is missing
            // goes in normalisedName.
            const QString family = unescape(parts.value(0), QLatin1Char(' '));
            const QString given = unescape(parts.value(1), QLatin1Char(' '));
            return normalisedName(given + QLatin1Char(' ') + family);
        }
        default:
            // The organisation's name, not its units.
            for (const QStringView part : components(*text)) {
                // Takes the first component that leaves a name, so an organisation whose own name
                // is empty falls back to its unit.
                if (QString name = normalisedName(unescape(part)); !name.isEmpty()) {
                    return name;
                }
            }
            return QString();
        }
    }

    bool hasRoom(qint64 line)
    {
        Card &card = *m_card;
        if (card.heldItems() < MaxDatesPerCard) {
            return true;
        }
        // The first item over the limit is reported and later ones are refused quietly; they are
        // not counted as skipped either.
        if (!card.tooManyDates) {
            card.tooManyDates = true;
            skip(line, SkipReason::TooManyDates,
                QStringLiteral("the card holds more than %1 dates; this one and those after it "
                               "are skipped")
                    .arg(MaxDatesPerCard));
        }
        return false;
    }

    // The start of a message on a date that is not one, for ParsedDate::problem to end.
    static QString dateProblem(const QString &what, QByteArrayView value)
    {
        return QStringLiteral("%1 '%2' ").arg(what, shown(value));
    }

    template<typename Problem>
    void addDate(
        qint64 line, ContactEventKind kind, const ParsedDate &parsed, const Problem &problem)
    {
        if (parsed.date) {
            m_card->dates.push_back({ line, kind, *parsed.date });
        } else {
            skip(line, SkipReason::NotADate, problem() + parsed.problem);
        }
    }

    void begin(qint64 line)
    {
        // Replaces whatever card was there, so take() has an open one reported before it comes
        // here.
        m_card.emplace();
        m_card->beginLine = line;
        ++m_result.cardCount;
        m_base64Lines = false;
    }

    void unterminated()
    {
        skip(m_card->beginLine, SkipReason::UnterminatedCard,
            QStringLiteral("the card that begins here has no END:VCARD; nothing in it is "
                           "imported"));
        m_card.reset();
    }

    void finish()
    {
        // Moved out first, so that the next line is already outside a card whichever way this
        // function returns.
        Card card = std::move(*m_card);
        m_card.reset();
        for (const AppleDate &apple : card.appleDates) {
            // A date with no anniversary label is some other event and no fault, so it is left out
            // without a report, even when it could not be read.
            if (apple.group.isEmpty()
                || std::find(
                       card.anniversaryGroups.begin(), card.anniversaryGroups.end(), apple.group)
                    == card.anniversaryGroups.end()) {
                continue;
            }
            if (apple.date) {
                card.dates.push_back({ apple.line, ContactEventKind::Anniversary, *apple.date });
            } else {
                skip(apple.line, SkipReason::NotADate, apple.problem);
            }
        }
        // Checked before the names, so a card with no dates raises no report about its name.
        if (card.dates.empty()) {
            return;
        }
        // Apple dates were appended after the others; this puts all of them in the order of the
        // file.
        std::stable_sort(card.dates.begin(), card.dates.end(),
            [](const CardDate &a, const CardDate &b) { return a.line < b.line; });
        QString name;
        QString unstorable;
        qint64 unstorableLine = 0;
        // Stops at the first usable name. If FN is a single emoji and N is "Lee;Ann", FN has no
        // letter that can be stored and is cleared, and N gives "Ann Lee".
        for (std::size_t i = 0; i < card.names.size() && name.isEmpty(); ++i) {
            name = decodedName(card.names[i], i);
            // What the data file will hold decides, or emoji-only names would all become the
            // one event "'s birthday".
            if (!name.isEmpty() && !hasStorableLetter(TransliterateToStorable(name))) {
                // Keeps the first name that failed, for the message in case the others fail too.
                if (unstorable.isEmpty()) {
                    unstorable = name;
                    unstorableLine = card.names[i].line;
                }
                name.clear();
            }
        }
        if (name.isEmpty() && !unstorable.isEmpty()) {
            skip(unstorableLine, SkipReason::NoName,
                QStringLiteral("the name '%1' has no letter the data file can hold; %2")
                    .arg(shown(unstorable.toUtf8()),
                        card.dates.size() == 1 ? QStringLiteral("its date is not imported")
                                               : QStringLiteral("its %1 dates are not imported")
                                                     .arg(card.dates.size())));
            return;
        }
        if (name.isEmpty()) {
            skip(card.beginLine, SkipReason::NoName,
                card.dates.size() == 1
                    ? QStringLiteral("the card has no name (FN, N or ORG); its date is not "
                                     "imported")
                    : QStringLiteral("the card has no name (FN, N or ORG); its %1 dates are "
                                     "not imported")
                          .arg(card.dates.size()));
            return;
        }
        for (const CardDate &date : card.dates) {
            // The event carries the name as decoded; its transliterated form served for the test
            // above and is not kept.
            m_result.events.push_back({ name, date.kind, date.date,
                ContactEventDescription(name, date.kind), date.line });
        }
    }

    void outsideText(const LogicalLine &line, QByteArrayView text)
    {
        // The first such line of the whole file is kept for the error about a file without cards.
        // The pair of outside lines below covers the current run alone and starts afresh after
        // each report.
        if (m_firstTextLine == 0) {
            m_firstTextLine = line.number;
            m_firstText = shown(text);
        }
        if (m_outsideFirst == 0) {
            m_outsideFirst = line.number;
        }
        m_outsideLast = line.number;
    }

    void endOutsideText()
    {
        // With no run open there is nothing to report, so it may be called before every card and
        // at the end.
        if (m_outsideFirst == 0) {
            return;
        }
        skip(m_outsideFirst, SkipReason::TextOutsideCard,
            m_outsideLast == m_outsideFirst
                ? QStringLiteral("text outside any card")
                : QStringLiteral("text outside any card, up to line %1").arg(m_outsideLast));
        m_outsideFirst = 0;
    }

    void skip(qint64 line, SkipReason kind, const QString &reason)
    {
        // The count goes on past the limit of the list, so a caller can tell how many were skipped
        // while the list stays bounded. The entries kept are those reported first.
        ++m_result.skippedCount;
        if (static_cast<qsizetype>(m_result.skipped.size()) < MaxListedSkips) {
            m_result.skipped.push_back({ line, kind, reason });
        }
    }

    VCardRead m_result;
    std::optional<Card> m_card;
    TextDecoder m_decoder;
    bool m_base64Lines = false;
    qint64 m_outsideFirst = 0;
    qint64 m_outsideLast = 0;
    qint64 m_firstTextLine = 0;
    QString m_firstText;
};

VCardRead readFrom(ByteSource &source)
{
    // Enough of the start to see a byte order mark, however the source cuts its pieces.
    QByteArray head;
    // Sources may give short pieces, and the longest mark looked for has 3 bytes. Input that ends
    // sooner is taken as it is.
    while (head.size() < 3) {
        const QByteArrayView piece = source.next();
        if (piece.isEmpty()) {
            break;
        }
        head.append(piece);
    }
    std::optional<QStringConverter::Encoding> utf16;
    if (head.startsWith(Utf8Bom)) {
        head.remove(0, Utf8Bom.size());
    } else if (head.startsWith("\xFF\xFE")) {
        utf16 = QStringConverter::Utf16LE;
    } else if (head.startsWith("\xFE\xFF")) {
        utf16 = QStringConverter::Utf16BE;
    }
    // The decoder is told its byte order, so the mark has done its work and comes off. What stays
    // in head is still UTF-16, which is why Utf16Source wraps the prefixed source and not the bare
    // one.
    if (utf16) {
        head.remove(0, 2);
    }
    PrefixedSource prefixed(std::move(head), source);
    Reader reader;
    if (utf16) {
        Utf16Source decoded(prefixed, *utf16);
        return reader.read(decoded);
    }
    return reader.read(prefixed);
}

} // namespace

VCardRead ReadVCard(const QByteArray &bytes)
{
    MemorySource source(bytes);
    return readFrom(source);
}

VCardRead ReadVCardFile(const QString &fileName)
{
    FileSource source(fileName);
    return readFrom(source);
}

QString ContactEventDescription(const QString &name, ContactEventKind kind)
{
    const QString suffix = kind == ContactEventKind::Birthday ? QStringLiteral("'s birthday")
                                                              : QStringLiteral("'s anniversary");
    QString shortened = name;
    // The room is 244 units for a birthday and 241 for an anniversary, so it is the name that is
    // shortened and the ending stays whole.
    const qsizetype room = MaxDescription - suffix.size();
    if (shortened.size() > room) {
        shortened.truncate(shortened.at(room - 1).isHighSurrogate() ? room - 1 : room);
        // The cut may leave a space at the end, which would stand before the apostrophe.
        shortened = TrimTrailing(shortened, QStringLiteral(" "));
    }
    return TrimDescription(shortened + suffix);
}

} // namespace tavio
