/*
 * Keeps a scene as markup text and as the tree parsed from it, both renewed on reading when a flag
 * marks them stale.
 */
#include "views/PlotScene.h"

const QString& CPlotScene::GetSceneMarkup() const {
  MakeSceneIfChanged();
  return m_strScene;
}

markup::Element* CPlotScene::GetScene() const {
  MakeSceneIfChanged();
  return m_pScene.get();
}

void CPlotScene::MakeSceneIfChanged() const {
  if (!m_bChanged) return;
  auto* self = const_cast<CPlotScene*>(this);
  // Cleared before MakeScene runs, so a read of the scene from inside it does not start the making
  // again.
  self->m_bChanged = false;
  self->MakeScene();
}

void CPlotScene::SetScene(const QString& markup) {
  m_strScene = markup;
  m_pScene.reset();
  m_pScene = Parse(m_strScene);
}
