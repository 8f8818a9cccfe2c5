# mid names the system's headers and paths only in its file for POSIX.
set(VELK_LAYERS low mid top)
set(VELK_LAYER_low_DEPENDS)
set(VELK_LAYER_mid_DEPENDS low)
set(VELK_LAYER_top_DEPENDS mid)
set(VELK_LAYERS_WITH_QT top)
set(VELK_PORTABLE_LAYERS mid)
set(VELK_LAYERS_NOT_BUILT)
