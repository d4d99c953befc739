/*
 * Paints the application's bitmaps at start from pictograms and stores them by resource id. A
 * strip is a row of square cells, and the order of its list decides which cell a picture gets, so
 * inserting or moving an entry shifts the image numbers after it.
 */
#include "res/ImageResources.h"

#include "res/Resource.h"

#include <QPainter>

namespace resources {

namespace {

using P = Pictogram;

// Indexes into these strips are the ribbon definition's image numbers; pictures
// past those the ribbon names fill the strips to their sizes.
const std::vector<Pictogram> HomeSmall{P::Clear, P::Remove, P::Colour, P::PaintBrush, P::Eraser, P::OpenPrimary,
    P::Merge, P::Composite, P::Undo, P::SaveImage};
// Numbers do not carry over between the sizes: Merge is image 1 here but 6 in the small strip.
const std::vector<Pictogram> HomeLarge{P::OpenPrimary, P::Merge, P::Composite, P::OpenSecondary, P::Undo,
    P::SaveImage, P::FindPairs, P::RefinePairs};
const std::vector<Pictogram> TabButtons{P::About, P::NewDocument, P::OpenFolder, P::Save, P::Print, P::Undo, P::Redo};
const std::vector<Pictogram> FileSmall{P::NewDocument, P::OpenFolder, P::Save, P::SaveAs, P::Print, P::Undo,
    P::OpenPrimary, P::Merge, P::Composite, P::About, P::Exit};
// Composite and About are left out here, so Exit is image 8, while in the small strip it is 10.
const std::vector<Pictogram> FileLarge{P::NewDocument, P::OpenFolder, P::Save, P::SaveAs, P::Print, P::Undo,
    P::OpenPrimary, P::Merge, P::Exit};

QImage Picture(Pictogram pictogram, int size, const QColor& background)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is filled before anything is painted on it.
    image.fill(background);
    QPainter painter(&image);
    DrawPictogram(painter, pictogram, QRectF(0, 0, size, size));
    return image;
}

} // namespace

QImage ImageStrip(const std::vector<Pictogram>& pictograms, int size)
{
    // Ten pictures at size 16 make a strip of 160 x 16 pixels.
    QImage strip(size * int(pictograms.size()), size, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (size_t i = 0; i < pictograms.size(); ++i)
        DrawPictogram(painter, pictograms[i], QRectF(int(i) * size, 0, size, size));
    return strip;
}

void AddImages(std::map<UINT, QImage>& images)
{
    images[IDB_HOME_SMALL] = ImageStrip(HomeSmall, 16);
    images[IDB_HOME_LARGE] = ImageStrip(HomeLarge, 32);
    images[IDB_MAIN] = Picture(P::Logo, 24, Qt::transparent);
    images[IDB_TAB_BUTTONS] = ImageStrip(TabButtons, 16);
    images[IDB_FILE_LARGE] = ImageStrip(FileLarge, 32);
    images[IDB_FILE_SMALL] = ImageStrip(FileSmall, 16);
    // The white fill is opaque, so dropping the alpha channel loses nothing.
    images[IDB_HELP_PROMPT] = Picture(P::HelpBulb, 20, Qt::white).convertToFormat(QImage::Format_RGB32);
    images[IDR_MAINFRAME] = Picture(P::Logo, 128, Qt::transparent);
    images[IDI_FOTOWELD_SMALL] = Picture(P::Logo, 24, Qt::transparent);
}

} // namespace resources
