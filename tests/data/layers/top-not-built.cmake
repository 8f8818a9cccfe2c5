# top is not built here: neither its includes nor its Qt are checked.
set(VELK_LAYERS low mid)
set(VELK_LAYER_low_DEPENDS)
set(VELK_LAYER_mid_DEPENDS low)
set(VELK_LAYERS_WITH_QT)
set(VELK_LAYERS_NOT_BUILT top)
