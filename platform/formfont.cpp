// The font every window of the program is laid out in.
#include "platform/formfont.h"

QFont formFont()
{
    QFont font;
    // Fallbacks in order; Qt's own default (often the much wider DejaVu Sans)
    // would clip the longer dialog captions.
    font.setFamilies(QStringList{QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                                 QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans Condensed")});
    font.setPixelSize(11);
    return font;
}
