/*
 * Holds the option table and renders it in two forms, plain text for a terminal and roff for a
 * manual page. Both renderings walk the same table in order, so a row's place there is its place
 * in each. The plain form lays the synopsis and the wrapped description out in two columns, while
 * the roff form splits the synopsis into words, gives each a font and escapes the text, leaving
 * line breaking to roff.
 */
#include "app/CommandLineOptions.h"

#include <QStringList>

namespace {

// Rows must keep to plain conventions: words of a synopsis are split at spaces and a leading dash
// decides the font, and a description has no full stop because the manual page adds one.
const CommandLineOption Options[] = {
    {"-h, --help", "print this help and exit"},
    {"-v, --version", "print the version and exit"},
    {"--export PROJECT OUTPUT",
        "write the result of PROJECT to OUTPUT without a window: PNG, BMP, TIFF, JPEG or OpenRaster layers (.ora) "
        "by the extension of OUTPUT, PNG, TIFF and OpenRaster of 16 bits a channel when the primary photo is a "
        "16-bit PNG or TIFF; the result options not given below are the project's"},
    {"--blend MODE",
        "with --export: how the secondary is blended in, feather (the peephole blurred), soft (a soft edge inside "
        "the peephole), multiband (bands of detail blended over seams of their own width) or gradient (the "
        "secondary's detail with a smooth correction that meets the primary at the edge)"},
    {"--blur PERCENT", "with --export: how much feather softens the edge of the peephole, from 0 to 100"},
    {"--edge PIXELS",
        "with --export: the width of the soft and multiband edges, from 0 to 1000 (0: a hundredth of the photo's "
        "longer side)"},
    {"--seam",
        "with --export: the soft and multiband edges pass around what moved between the photos, within the edge "
        "width of where the peephole was painted"},
    {"--match-tones",
        "with --export: fit the colours of the secondary to the primary's (gain and offset per channel, from the "
        "pixels outside the peephole), as the Match tones check box does"},
    {"--no-match-tones", "with --export: blend the secondary with its own colours"},
    {"--align-locally",
        "with --export: make the secondary follow the scene's depth, not only the marker pairs' plane, so that near "
        "and far things both line up at the peephole's edge, as the Align locally check box does"},
    {"--mask MASK",
        "with --export: the peephole from the image MASK, of the primary's size (white shows the secondary, black "
        "the primary, grey mixes), in place of the project's"},
    {"--quality Q",
        "with --export: the quality of a JPEG result, from 1 to 100 (95 when not given); from 90 on the colour of "
        "every pixel is kept, below it one colour per 2 x 2 pixels"},
    {"--find-pairs PRIMARY SECONDARY PROJECT",
        "find marker pairs in the photos PRIMARY and SECONDARY without a window and write them to PROJECT, a new "
        "project of the two photos"},
    {"--differences PROJECT MASK",
        "write the regions where the merged photos of PROJECT differ (what moved between the shots) to MASK, white "
        "on black at the primary's size, without a window"},
    {"--verbose",
        "with --export or --find-pairs: print every diagnostic line on standard error, not only the outcome "
        "(FOTOWELD_LOG=FILE writes them to FILE as well)"},
};

// The description starts in this column (a longer synopsis has it on the next line) and is
// wrapped before the line width.
constexpr int DescriptionColumn = 28;
constexpr int LineWidth = 79;

// Dashes are escaped so that they stay ASCII hyphen-minus (options can be copied), and a
// leading dot or quote would start a roff request.
QString RoffText(QString text)
{
    // Backslashes are replaced first, since escaping the dashes adds new ones: --edge becomes
    // \-\-edge, and in the other order each added backslash would itself turn into \e.
    text.replace('\\', QStringLiteral("\\e")).replace('-', QStringLiteral("\\-"));
    // The prefix \& prints nothing, but keeps the dot or quote from being the first character of
    // the line.
    if (text.startsWith('.') || text.startsWith('\''))
        text.prepend(QStringLiteral("\\&"));
    return text;
}

// An option word in bold, anything else (an argument name) in italics; brackets and a
// separating comma stay in the regular font.
QString RoffSynopsisWord(QString word)
{
    QString before;
    QString after;
    // Brackets and commas are peeled off before the font is chosen, as a leading bracket would
    // hide the dash of an option word.
    while (word.startsWith('[')) {
        before += '[';
        word.remove(0, 1);
    }
    while (word.endsWith(']') || word.endsWith(',')) {
        // Characters come off from the end, so each is put in front of those already taken: for
        // X], the comma goes first, then the bracket, and after holds ], in its original order.
        after.prepend(word.back());
        word.chop(1);
    }
    // The test needs the raw word, because RoffText turns a leading dash into a backslash and a
    // dash. With it, "-h," comes out as \fB\-h\fR, with the comma in the regular font.
    const QString font = word.startsWith('-') ? QStringLiteral("\\fB") : QStringLiteral("\\fI");
    return before + font + RoffText(word) + QStringLiteral("\\fR") + after;
}

// `text` in lines of at most `width` characters (a longer word has a line of its own), every
// line but the first indented by `indent` spaces.
QString Wrapped(const QString& text, int width, int indent)
{
    QString wrapped;
    int lineLength = 0;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        // The 1 is the space before the word. At width 51 a line of 45 characters still takes a
        // word of 5, which makes 51, while a word of 6 makes 52 and wraps. The check for a started
        // line keeps an overlong first word from leaving an empty line above it.
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            wrapped += '\n' + QString(indent, ' ');
            // The indent is not counted, so width is the room for text alone and the caller
            // subtracts the column itself.
            lineLength = 0;
        } else if (lineLength > 0) {
            wrapped += ' ';
            ++lineLength;
        }
        wrapped += word;
        lineLength += int(word.size());
    }
    return wrapped;
}

} // namespace

std::span<const CommandLineOption> CCommandLineOptions::All()
{
    // The span refers to the static table, so it stays valid after the call.
    return Options;
}

QString CCommandLineOptions::Usage(const QString& programName)
{
    QString usage = QStringLiteral("Usage: %1 [PROJECT]\n"
                                   "       %1 OPTION...\n"
                                   "Opens PROJECT (a .fotoweld file) in the window, or starts with a new project.\n\n"
                                   "Options:\n")
                        .arg(programName);
    for (const CommandLineOption& option : All()) {
        QString line = QStringLiteral("  ") + QString::fromUtf8(option.synopsis);
        // At least two spaces must separate the synopsis from its description. "--export PROJECT
        // OUTPUT" takes 25 characters with its indent, and 27 fits in 28, so it is padded;
        // "--find-pairs PRIMARY SECONDARY PROJECT" takes 40, so its description starts on the next
        // line, at the same column.
        line = line.size() + 2 > DescriptionColumn ? line + '\n' + QString(DescriptionColumn, ' ')
                                                   : line.leftJustified(DescriptionColumn);
        // The description has 79 - 28 = 51 characters a line, and its further lines are indented
        // to the column where the first one starts.
        usage += line + Wrapped(QString::fromUtf8(option.description), LineWidth - DescriptionColumn, DescriptionColumn)
            + '\n';
    }
    // This paragraph stands outside the columns, so it uses the full width and no indent.
    usage += '\n'
        + Wrapped(QStringLiteral("Exit status: 0 on success, 1 when the work asked for fails (an export, for example), "
                           "2 when the command line is wrong."),
            LineWidth, 0)
        + '\n';
    return usage;
}

QString CCommandLineOptions::ManualPageOptions()
{
    QString roff;
    // Each .TP takes the next line as the tag and what follows as its paragraph, so a synopsis
    // must stay on one line. Both texts go into one arg call, which leaves a percent sign in
    // either untouched.
    for (const CommandLineOption& option : All())
        roff += QStringLiteral(".TP\n%1\n%2.\n")
                    .arg(ManualPageSynopsis(QString::fromUtf8(option.synopsis)),
                        RoffText(QString::fromUtf8(option.description)));
    return roff;
}

QString CCommandLineOptions::ManualPageSynopsis(const QString& synopsis)
{
    QStringList words = synopsis.split(' ', Qt::SkipEmptyParts);
    // Words are replaced in place and joined with single spaces, so repeated spaces in a synopsis
    // collapse.
    for (QString& word : words)
        word = RoffSynopsisWord(word);
    return words.join(' ');
}
