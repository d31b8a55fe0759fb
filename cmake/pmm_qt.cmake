# pmm_use_qt(target): a target of the window's side (ui/, app/, their tests and tools) links Qt
# Widgets and runs moc. The core targets never call it: they know no Qt.
function(pmm_use_qt target)
  target_link_libraries(${target} PUBLIC Qt6::Widgets)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()
