/*
 * Converts between the project record and a flat list of texts describing a sequence setup.
 * getSequenceConfig writes 25 texts with nine decimals each. loadSequenceConfig reads them back by
 * position: it writes the commanded pose straight into G_Project and passes the payload, gravity
 * and coordinate-system values to the kinematic setters.
 */
#include "core/sequenceconfig.h"

#include "core/cl_kinematiccalcul.h"
#include "core/projectrecord.h"

#include <QDebug>

namespace {

// Nine fixed decimals, so 1.5 becomes "1.500000000".
QString fixed9(double value)
{
    return QString::number(value, 'f', 9);
}

// Converts the entry at index with toFloat; at() needs index to lie within the list.
float item(const ST_SEQUENCE_CONFIG &config, int index)
{
    return config.at(index).toFloat();
}

} // namespace

ST_SEQUENCE_CONFIG getSequenceConfig()
{
    const ST_PROJECT p = G_Project;
    ST_SEQUENCE_CONFIG config;
    // Layout: 0-5 commanded pose, 6 mass, 7-9 centre of gravity, 10-12 gravity vector, 13-18 user
    // system, 19-24 object system. loadSequenceConfig reads the same indices.
    for (double value : p.Manual_Command_uTo)
        config << fixed9(value);
    config << fixed9(p.Payload_Mass);
    for (double value : p.Payload_CoG)
        config << fixed9(value);
    for (double value : p.Mounting_GravityVct)
        config << fixed9(value);
    for (double value : p.CS_User)
        config << fixed9(value);
    for (double value : p.CS_Object)
        config << fixed9(value);
    return config;
}

void loadSequenceConfig(const ST_SEQUENCE_CONFIG &config)
{
    // A list shorter than K_SEQUENCE_CONFIG_SIZE is refused with a warning and leaves G_Project
    // untouched. Entries beyond index 24 are never read.
    if (config.size() < K_SEQUENCE_CONFIG_SIZE) {
        qWarning("Can't load sequence config: wrong list of parameters!");
        return;
    }
    for (int i = 0; i < 6; ++i)
        G_Project.Manual_Command_uTo[std::size_t(i)] = config.at(i).toDouble();
    // Set before the setters are called, so both values are already in G_Project when the setters
    // run.
    G_Project.CS_Advanced = true;
    G_Project.Mounting_Mode = E_MOUNTING_FREE;
    setPayloadMass(config.at(6).toDouble());
    setPayloadCentreOfGravity(item(config, 7), item(config, 8), item(config, 9));
    setMountingGravityVector(item(config, 10), item(config, 11), item(config, 12));
    setUserCoordinateSystem(item(config, 13), item(config, 14), item(config, 15), item(config, 16),
                            item(config, 17), item(config, 18));
    setObjectCoordinateSystem(item(config, 19), item(config, 20), item(config, 21),
                              item(config, 22), item(config, 23), item(config, 24));
}
