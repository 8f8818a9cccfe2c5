# mid is declared below low, so its include of low reaches up.
set(VELK_LAYERS low mid top)
set(VELK_LAYER_low_DEPENDS mid)
set(VELK_LAYER_mid_DEPENDS)
set(VELK_LAYER_top_DEPENDS low)
set(VELK_LAYERS_WITH_QT top)
set(VELK_LAYERS_NOT_BUILT)
