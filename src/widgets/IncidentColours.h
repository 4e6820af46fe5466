#pragma once

// One colour for each kind of incident wherever it is marked (the G-sensor trace, the position slider).
// Header only: the widgets library itself knows nothing of incidents; its users link the analysis library.

#include "analysis/Incidents.h"

#include <QColor>

inline constexpr QColor kImpactMarkColour{255, 0, 255};
inline constexpr QColor kHardBrakingMarkColour{0, 170, 255};

inline QColor IncidentColour(IncidentKind kind)
{
    return kind == IncidentKind::Impact ? kImpactMarkColour : kHardBrakingMarkColour;
}
