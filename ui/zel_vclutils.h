#pragma once

// Routines that the windows share: the start-up font, skin colours with a fallback, shading, pausing a window's
// drawing, pictures from the program's resources, bringing a window to the front, and emptying a menu. All run in
// the main thread.

#include <QColor>
#include <QString>

#include "jobbase/zel_folders.h"

class QHeaderView;
class QImage;
class QMenu;
class QPainter;
class QPixmap;
class QRect;
class QWidget;
class TZelImageList;

// Called once before the first window: a drag starts after 15 pixels; the first of "Segoe UI", "Tahoma" and
// "MS Sans Serif" that is installed becomes the application font at 9 points, for menus and tool tips too. When
// none is, the platform's font stays.
void InitializeUIFonts();

// A skin colour by name: with one part ("PanelColor") a colour of the skin, with two parts ("Form.FormContent") the
// colour, or with textColor the text colour, of an element of a group. defaultColor while skins are off, when the
// skin lacks the colour, or for any other number of parts.
QColor GetSkinColor(const QString& name, const QColor& defaultColor, bool textColor = false);

// Lightens a dark colour and darkens a light one by amount on each channel, saturating at 0 and 255; the
// mean of the channels decides which (128 and above is light).
QColor ShadeColor(const QColor& color, int amount);

// Stops and resumes the drawing of a visible widget; both do nothing for a hidden one, so they need not be
// balanced there. With repaint, the widget and all its children are drawn anew.
void SuspendRedraw(QWidget* widget);
void ResumeRedraw(QWidget* widget, bool repaint);

// The program's picture resource name (":/pictures/<name>.png", and "<name>@2x.png" on screens scaled above
// 100 % where it exists). When there is none, picture stays as it was; false then.
bool LoadPngFromResource(const QString& name, QPixmap& picture);
bool LoadPngFromResource(const QString& name, QImage& picture);

// Restores a minimised window, raises it and asks for the focus; whether it is the active window afterwards.
bool ForceForegroundWindow(QWidget* window);

// Deletes the actions of a menu, last first; with recursive, a submenu's own actions first, the same way.
void FreeBarItemLinks(QMenu* menu, bool recursive);

// For a header view's paintSection: nothing unless logicalIndex is column; otherwise draws the section as the style
// does (its text, state and sort mark) and picture imageIndex of images centred over it, and sets done.
void DrawHeaderImage(QPainter& painter, const QHeaderView& header, const QRect& rect, int logicalIndex, bool& done,
                     int imageIndex, const TZelImageList& images, int column);
