#pragma once

#include <QStringList>

// Machine set-up carried by an expert sequence row: 25 number texts
// (commanded pose, payload mass, payload CoG, gravity vector, user frame,
// object frame); items beyond the 25th are ignored.
using ST_SEQUENCE_CONFIG = QStringList;

// Number of items an ST_SEQUENCE_CONFIG must hold.
constexpr int K_SEQUENCE_CONFIG_SIZE = 25;

// The set-up of G_Project, each value in fixed notation with 9 decimals.
ST_SEQUENCE_CONFIG getSequenceConfig();

// Applies a set-up to G_Project and the kinematics engine (free mounting,
// advanced frames). A list shorter than 25 items is refused with a warning.
void loadSequenceConfig(const ST_SEQUENCE_CONFIG &config);
