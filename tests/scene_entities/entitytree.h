// Small helpers to walk a Qt3D entity tree in the tests.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QStringList>
#include <Qt3DCore/QComponent>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DRender/QEffect>
#include <Qt3DRender/QMaterial>
#include <Qt3DRender/QRenderPass>
#include <Qt3DRender/QShaderProgram>
#include <Qt3DRender/QShaderProgramBuilder>
#include <Qt3DRender/QTechnique>

inline QList<Qt3DCore::QEntity *> childEntities(Qt3DCore::QNode *node)
{
    return node->findChildren<Qt3DCore::QEntity *>(QString(), Qt::FindDirectChildrenOnly);
}

template <typename T>
T *componentOf(Qt3DCore::QEntity *entity)
{
    for (Qt3DCore::QComponent *c : entity->components()) {
        if (auto *t = qobject_cast<T *>(c))
            return t;
    }
    return nullptr;
}

template <typename T>
int countComponents(Qt3DCore::QEntity *entity)
{
    int n = 0;
    for (Qt3DCore::QComponent *c : entity->components()) {
        if (qobject_cast<T *>(c))
            ++n;
    }
    return n;
}

// True when `node` sits somewhere below `ancestor`.
inline bool isBelow(const QObject *node, const QObject *ancestor)
{
    for (const QObject *p = node ? node->parent() : nullptr; p != nullptr; p = p->parent()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

// Runs the deferred deletions scheduled so far.
inline void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline bool fuzzyVec(const QVector3D &a, const QVector3D &b, float eps = 1e-4f)
{
    return (a - b).length() <= eps;
}

// The enabled layers of each shader builder behind a material's render
// passes (effect, techniques, passes, the builder of each pass's program),
// one comma-separated text per builder in that order.
inline QStringList shaderLayers(Qt3DRender::QMaterial *material)
{
    QStringList layers;
    if (material == nullptr || material->effect() == nullptr)
        return layers;
    const auto builders = material->findChildren<Qt3DRender::QShaderProgramBuilder *>();
    QList<Qt3DRender::QShaderProgramBuilder *> seen;
    for (Qt3DRender::QTechnique *technique : material->effect()->techniques()) {
        for (Qt3DRender::QRenderPass *pass : technique->renderPasses()) {
            for (Qt3DRender::QShaderProgramBuilder *builder : builders) {
                if (builder->shaderProgram() == pass->shaderProgram() && !seen.contains(builder)) {
                    seen.append(builder);
                    layers.append(builder->enabledLayers().join(QLatin1Char(',')));
                }
            }
        }
    }
    return layers;
}
