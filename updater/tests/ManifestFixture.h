/*
 * Supplies a matching pair of update manifest and configuration for tests. A test can alter one
 * field of the JSON object, encode it with jsonBytes and decode it, so that a refusal stems from
 * that field.
 */
#pragma once

#include <OrvelAppUpdater/OrvelUpdateConfiguration.h>
#include <OrvelAppUpdater/OrvelUpdateManifest.h>

#include <QJsonDocument>
#include <QJsonObject>

// A manifest that passes every rule against testConfiguration().
inline QJsonObject validManifestJson()
{
    return {
        {"schemaVersion", 1},
        {"product", "pellix"},
        {"version", "1.4"},
        {"build", 27},
        {"downloadURL", "https://download.pellix.example/Pellix-1.4.zip"},
        {"sha256", "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"},
    };
}

inline QByteArray jsonBytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Goes through the real decoder instead of filling the structure directly.
inline OrvelAppUpdater::OrvelUpdateManifest validManifest()
{
    return OrvelAppUpdater::OrvelUpdateManifest::decode(jsonBytes(validManifestJson()));
}

// Product and download host must stay in step with validManifestJson.
inline OrvelAppUpdater::OrvelUpdateConfiguration testConfiguration()
{
    return {"pellix",
            "Pellix",
            "com.corvane.zintor",
            "PLX7K2M9QD",
            QUrl("https://updates.pellix.example/downloads/latest.json"),
            {"download.pellix.example", "cdn.pellix.example"},
            true};
}
